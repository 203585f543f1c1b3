// The PNGs of what the 8-bit pictures cannot hold, decoded with libpng: the 16-bit grey one's
// samples are the image's counts; the supersampled one's pixels are the linear-light averages a
// plain computation here makes of the samples' colours. And a BMP too large for its header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "color/color_load.h"
#include "interchange/bmp.h"

#include "interchange/export_fixture.h"
#include "interchange/png16.h"
#include "support/png_gray16.h"

using testing_support::CountAt;
using testing_support::DecodePng;
using testing_support::ExportFixture;

namespace {

using Png16Test = ExportFixture;

TEST_F(Png16Test, TheSamplesAreTheCountsAndTheTextTheDescription) {
    const struct {
        unsigned width, height;
        std::uint16_t limit;
        std::size_t stored;  // counts in the image file; the rest read as the limit
    } cases[] = {
        {1, 1, 1, SIZE_MAX},
        {7, 3, 120, SIZE_MAX},
        // Counts past 255 need both bytes of a sample; the file stops part way.
        {33, 9, 65535, 33 * 4 + 5},
        {300, 2, 4000, SIZE_MAX},
    };
    const std::string text = "ITER 90\nIMAGEDESC IMG\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string image = MakeImage("IMG", c.width, c.height, c.limit, c.stored);
        const PngResult r = WritePng16("C:\\ZELTO\\IMG-16.png", image, text);
        ASSERT_TRUE(r) << Describe(r);
        const auto png = DecodePng(tmp.OnC("ZELTO/IMG-16.png").string());
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.bitDepth, 16);
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(png.description, text);
        std::vector<std::uint16_t> expected;
        for (std::size_t i = 0; i < std::size_t{c.width} * c.height; ++i) {
            const auto x = static_cast<unsigned>(i % c.width),
                       y = static_cast<unsigned>(i / c.width);
            expected.push_back(i < c.stored ? std::min(CountAt(x, y, c.limit), c.limit) : c.limit);
        }
        EXPECT_EQ(png.samples, expected);
    }
}

TEST_F(Png16Test, AMissingImageLeavesNoFile) {
    const PngResult r = WritePng16("C:\\ZELTO\\NONE-16.png", "C:\\ZELTO\\NONE.ZIM", "x");
    EXPECT_EQ(r.status, BmpResult::Status::kCannotReadImage);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/NONE-16.png")));
}

// The sRGB transfer written out plainly, apart from the writer's.
double PlainLinear(unsigned v) {
    const double s = v / 255.0;
    if (s <= 0.04045)
        return s / 12.92;
    return std::pow((s + 0.055) / 1.055, 2.4);
}
unsigned PlainSrgb(double l) {
    double s = 12.92 * l;
    if (l > 0.0031308)
        s = 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return static_cast<unsigned>(std::lround(std::min(1.0, std::max(0.0, s)) * 255.0));
}

TEST(Srgb, EveryLevelComesBackFromLinearLight) {
    for (unsigned v = 0; v < 256; ++v) {
        EXPECT_EQ(SrgbToLinear(static_cast<std::uint8_t>(v)), PlainLinear(v)) << v;
        EXPECT_EQ(LinearToSrgb(SrgbToLinear(static_cast<std::uint8_t>(v))), v) << v;
    }
    EXPECT_EQ(LinearToSrgb(-0.5), 0);
    EXPECT_EQ(LinearToSrgb(2.0), 255);
    // Black and white averaged make a light grey, not the 128 of averaged levels.
    EXPECT_EQ(LinearToSrgb((SrgbToLinear(0) + SrgbToLinear(255)) / 2), 188);
}

TEST_F(Png16Test, SupersampledPixelsAreTheLinearAveragesOfTheirSamples) {
    table.SetLayout(LookupLayout::kDirectColor);
    const std::uint16_t limit = 120;
    ApplyColorTable(table, limit, nullptr);
    const struct {
        unsigned n, width, height;  // the picture's size; the image is n times as wide and high
    } cases[] = {{2, 5, 3}, {3, 4, 4}, {8, 1, 1}, {5, 7, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + ": " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const unsigned iw = c.width * c.n, ih = c.height * c.n;
        const std::string image = MakeImage("SS", iw, ih, limit);
        const PngResult r = WriteSupersampledPng24("C:\\ZELTO\\SS.png", image, table, c.n, "d");
        ASSERT_TRUE(r) << Describe(r);
        const auto png = DecodePng(tmp.OnC("ZELTO/SS.png").string());
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
        std::vector<std::uint8_t> expected;
        for (unsigned y = 0; y < c.height; ++y) {
            for (unsigned x = 0; x < c.width; ++x) {
                double sum[3] = {0, 0, 0};
                for (unsigned j = 0; j < c.n; ++j) {
                    for (unsigned i = 0; i < c.n; ++i) {
                        const std::uint16_t v =
                            std::min(CountAt(x * c.n + i, y * c.n + j, limit), limit);
                        // The cell holds blue, green, red.
                        const std::uint8_t* cell = &table.Lookup()[4 * table.CellOf(v)];
                        for (int k = 0; k < 3; ++k)
                            sum[k] += PlainLinear(cell[2 - k]);
                    }
                }
                for (double s : sum)
                    expected.push_back(static_cast<std::uint8_t>(PlainSrgb(s / (c.n * c.n))));
            }
        }
        EXPECT_EQ(png.bytes, expected);
    }
    // Samples that do not divide into whole pixels make no picture.
    const std::string odd = MakeImage("ODD", 5, 4, limit);
    EXPECT_EQ(WriteSupersampledPng24("C:\\ZELTO\\ODD.png", odd, table, 2, "d").status,
              BmpResult::Status::kCannotReadImage);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/ODD.png")));
}

TEST_F(Png16Test, ABmpLargerThanItsHeaderCanSayIsNotMade) {
    // 65535 x 32768: 6 GiB as 24-bit pixels. The image holds no rows yet.
    const std::string image = MakeImage("HUGE", 65535, 32768, 50, 0);
    table.SetLayout(LookupLayout::kDirectColor);
    ApplyColorTable(table, 50, nullptr);
    const BmpResult r = WriteBmp24("C:\\ZELTO\\HUGE.bmp", image, table);
    EXPECT_EQ(r.status, BmpResult::Status::kCannotCreate);
    EXPECT_EQ(r.osError, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/HUGE.bmp")));
}

}  // namespace
