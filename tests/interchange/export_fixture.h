// Images, a colour table and a palette shared by the BMP and PNG export tests.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "color/color_table.h"
#include "image/image_header.h"
#include "platform/bytes.h"
#include "support/temp_dir.h"

namespace testing_support {

// A count for every pixel that touches the whole range 0..limit and, now and then, a count above
// it (which reads as the limit).
inline std::uint16_t CountAt(unsigned x, unsigned y, std::uint16_t limit) {
    const unsigned v = (x * 7 + y * 3) % (limit + 2u);
    return static_cast<std::uint16_t>(v == limit + 1u ? limit + 5u : v);
}

struct ExportFixture : ::testing::Test {
    TempDir tmp;
    CColorTable table;
    std::array<PaletteEntry, 236> palette{};

    ExportFixture() {
        std::filesystem::create_directories(tmp.OnC("ZELTO"));
        ColorRange r0;
        r0.style = RGB;
        r0.length = 100;
        r0.end = {255, 0, 0};
        ColorRange r1;
        r1.style = RGB;
        r1.length = 50;
        r1.start = {0, 255, 0};
        r1.end = {0, 0, 255};
        table.Range(0) = r0;
        table.Range(1) = r1;
        table.SetNRanges(2);
        ColorBand b;
        b.width = 1;
        b.nranges = 2;
        b.ranges = {0, 1};
        table.Band(0) = b;
        for (int j = 1; j < 4; ++j) {
            table.Band(j) = b;
            table.Band(j).start = 32767;
        }
        table.SetNBands(1);
        // Colours unlike the table's, so that the file's colour table is seen to be this one;
        // entry 235 is not black, yet the file's is.
        for (int i = 0; i < 236; ++i)
            palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 5), 1};
        palette[235] = {200, 200, 200, 1};
    }

    // An image of width x height counts of which the first `stored` counts are in the file.
    std::string MakeImage(const char* name, unsigned width, unsigned height, std::uint16_t limit,
                          std::size_t stored = SIZE_MAX) {
        ImageHeader h;
        h.right = static_cast<std::int16_t>(width - 1);
        h.top = static_cast<std::int16_t>(height - 1);
        h.limit = limit;
        h.SetName(name);
        ImageHeader::Bytes hb = h.ToBytes();
        std::vector<unsigned char> bytes(hb.begin(), hb.end());
        for (std::size_t i = 0; i < std::min<std::size_t>(stored, std::size_t{width} * height);
             ++i) {
            std::uint8_t c[2];
            platform::PutU16(c, CountAt(static_cast<unsigned>(i % width),
                                        static_cast<unsigned>(i / width), limit));
            bytes.insert(bytes.end(), c, c + 2);
        }
        WriteBytes(tmp.OnC(std::string("ZELTO/") + name + ".ZIM"), bytes);
        return std::string("C:\\ZELTO\\") + name + ".ZIM";
    }
    // A picture written in the image directory, read with Qt's reader for the format.
    QImage Load(const std::string& file, const char* format) {
        QImage img;
        EXPECT_TRUE(img.load(QString::fromStdString(tmp.OnC("ZELTO/" + file).string()), format))
            << file;
        return img;
    }
};

}  // namespace testing_support
