// BMP files are read back with Qt's image reader, so that the layout is checked against a reader
// that is not ours.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QImage>
#include <cerrno>
#include <csignal>
#include <filesystem>

#include "color/color_load.h"
#include "image/image_header.h"
#include "interchange/bmp.h"
#include "interchange/export_fixture.h"
#include "platform/bytes.h"
#include "support/temp_dir.h"

using testing_support::CountAt;
using testing_support::ExportFixture;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Works out the expected pixels straight from the colour lookup, so the writers are compared with
// a second calculation and not with their own output.
struct BmpTest : ExportFixture {
    // What the screen shows for a count: the palette index (8-bit) or the colour (24-bit).
    int ExpectedIndex(std::uint16_t v, std::uint16_t limit) const {
        // Stored counts may exceed the limit and are looked up as the limit. Without the clamp the
        // index below could pass the end of the table.
        v = std::min(v, limit);
        const std::uint8_t cell = table.Lookup()[v];
        // Cells from 10 up move down by 10 in the file's palette, so cell 10 becomes index 0.
        // Cells below 10, and the limit whatever its cell holds, become 235, the black entry.
        return v == limit || cell < 10 ? 235 : cell - 10;
    }
    QRgb ExpectedColor(std::uint16_t v, std::uint16_t limit) const {
        // A direct colour cell takes 4 bytes with blue first, so count 200 starts at byte 800 and
        // the bytes go to qRgb in reverse order.
        const std::uint8_t* cell = &table.Lookup()[4 * std::size_t{std::min(v, limit)}];
        return qRgb(cell[2], cell[1], cell[0]);
    }
    // Either, as the picture of that kind holds it.
    QRgb Expected(std::uint16_t v, std::uint16_t limit, bool indexed) const {
        return indexed ? static_cast<QRgb>(ExpectedIndex(v, limit)) : ExpectedColor(v, limit);
    }
    // pixelIndex is meant for indexed pictures, while pixel gives an opaque colour that compares
    // equal to a qRgb value.
    static QRgb PixelOf(const QImage& img, unsigned x, unsigned y, bool indexed) {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        return indexed ? static_cast<QRgb>(img.pixelIndex(px, py)) : img.pixel(px, py);
    }
};

// Header fields such as those at 2, 10 and 34 do not lie on multiples of 4, so they are read
// through a byte pointer.
std::uint32_t U32At(const std::vector<unsigned char>& b, std::size_t at) {
    return platform::GetU32(b.data() + at);
}

}  // namespace

TEST_F(BmpTest, SizesRowsAndHeaders) {
    struct Case {
        BmpFormat format;
        unsigned width, height;
        std::size_t rowBytes, fileSize;
    };
    // Rows are padded to a multiple of 4 bytes: 641 becomes 644, and 3 pixels of 3 bytes become
    // 12. The 8-bit header is 54 bytes plus 236 palette entries of 4 bytes, 998 in all.
    const Case cases[] = {
        {BmpFormat::kPalette8, 640, 480, 640, 998 + 640 * 480},
        {BmpFormat::kPalette8, 641, 480, 644, 998 + 644 * 480},
        {BmpFormat::kDirect24, 3, 2, 12, 54 + 12 * 2},
        {BmpFormat::kDirect24, 4, 3, 12, 54 + 12 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const bool indexed = c.format == BmpFormat::kPalette8;
        // The layout is chosen before the table is filled, since it decides whether a cell takes
        // one byte or four. Each writer needs its own layout.
        table.SetLayout(indexed ? LookupLayout::kPaletteIndex : LookupLayout::kDirectColor);
        const std::uint16_t limit = 200;
        ApplyColorTable(table, limit, nullptr);
        const std::string image = MakeImage("IMG", c.width, c.height, limit);
        BmpResult r = indexed ? WriteBmp8("C:\\ZELTO\\IMG.bmp", image, table, palette)
                              : WriteBmp24("C:\\ZELTO\\IMG.bmp", image, table);
        ASSERT_TRUE(r) << Describe(r);
        EXPECT_EQ(BmpRowBytes(c.format, c.width), c.rowBytes);

        const auto bytes = ReadBytes(tmp.OnC("ZELTO/IMG.bmp"));
        ASSERT_EQ(bytes.size(), c.fileSize);
        // In the BMP header, offset 2 holds the file size, 10 the start of the pixels, 34 the size
        // of the pixel data, and 46 and 50 the used and important colour counts.
        EXPECT_EQ(U32At(bytes, 2), c.fileSize);
        EXPECT_EQ(U32At(bytes, 10), indexed ? 998u : 54u);
        EXPECT_EQ(U32At(bytes, 34), c.rowBytes * c.height);
        EXPECT_EQ(U32At(bytes, 46), indexed ? 236u : 0u);
        EXPECT_EQ(U32At(bytes, 50), indexed ? 236u : 0u);
        // Padding bytes of the first stored row are zero.
        const std::size_t used = indexed ? c.width : 3 * c.width;
        // For 641 columns the bytes 641 to 643 are checked; for 3 columns of 24 bits, bytes 9 to
        // 11. Widths that need no padding skip the loop.
        for (std::size_t i = used; i < c.rowBytes; ++i)
            EXPECT_EQ(bytes[(indexed ? 998 : 54) + i], 0) << i;

        QImage img = Load("IMG.bmp", "BMP");
        ASSERT_EQ(img.width(), static_cast<int>(c.width));
        ASSERT_EQ(img.height(), static_cast<int>(c.height));
        ASSERT_EQ(img.format() == QImage::Format_Indexed8, indexed);
        // The 8-bit picture's colours: the palette's 235, then black; the 24-bit one has none.
        QList<QRgb> colours;
        // The condition includes indexed, so a 24-bit picture leaves the list empty, as its colour
        // table should be.
        for (int i = 0; indexed && i < 235; ++i)
            colours.push_back(qRgb(palette[i].red, palette[i].green, palette[i].blue));
        if (indexed)
            colours.push_back(qRgb(0, 0, 0));
        EXPECT_EQ(img.colorTable(), colours);
        // The image's top row is the picture's top row.
        for (unsigned y = 0; y < c.height; ++y) {
            for (unsigned x = 0; x < c.width; ++x) {
                const std::uint16_t v = CountAt(x, y, limit);
                // BMP rows are stored from the bottom up, so a writer that kept the image's order
                // would fail here. The assertion stops at the first wrong pixel, where an
                // expectation could report over 300,000.
                ASSERT_EQ(PixelOf(img, x, y, indexed), Expected(v, limit, indexed))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(BmpTest, MissingRowsReadAsTheLimit) {
    // A stopped computation: 11 whole rows and 3 counts of the 12th stored.
    const std::uint16_t limit = 90;
    const std::string image = MakeImage("PART", 5, 20, limit, 5 * 11 + 3);
    for (BmpFormat format : {BmpFormat::kPalette8, BmpFormat::kDirect24}) {
        const bool indexed = format == BmpFormat::kPalette8;
        table.SetLayout(indexed ? LookupLayout::kPaletteIndex : LookupLayout::kDirectColor);
        ApplyColorTable(table, limit, nullptr);
        BmpResult r = indexed ? WriteBmp8("C:\\ZELTO\\PART.bmp", image, table, palette)
                              : WriteBmp24("C:\\ZELTO\\PART.bmp", image, table);
        ASSERT_TRUE(r) << Describe(r);
        QImage img = Load("PART.bmp", "BMP");
        ASSERT_EQ(img.height(), 20);
        for (unsigned i = 0; i < 100; ++i) {
            const unsigned x = i % 5, y = i / 5;
            // The 58 stored counts end at x = 2, y = 11. The rest of that row and the 8 rows below
            // it must look like the limit.
            const std::uint16_t v = i < 58 ? CountAt(x, y, limit) : limit;
            ASSERT_EQ(PixelOf(img, x, y, indexed), Expected(v, limit, indexed)) << i;
        }
    }
}

TEST_F(BmpTest, TheLookupsOwnLimitIsTheInsideColour) {
    // Open Image builds the lookup up to the image's highest count, below its limit: that count's
    // cell is the inside colour, which the 8-bit file has at 235.
    table.SetLayout(LookupLayout::kPaletteIndex);
    const std::string image = MakeImage("MAXC", 40, 1, 100);
    ApplyColorTable(table, 30, nullptr);
    ASSERT_TRUE(WriteBmp8("C:\\ZELTO\\MAXC.bmp", image, table, palette));
    QImage img = Load("MAXC.bmp", "BMP");
    // The lookup's own limit and the image's limit and above are inside; counts below 30 take
    // their cells (those between are no concern here).
    std::vector<std::pair<int, int>> got, want;
    for (int x = 0; x < 40; ++x) {
        const std::uint16_t v = CountAt(static_cast<unsigned>(x), 0, 100);
        // The lookup was built up to 30, so counts from 31 to 99 have no cell of their own.
        if (v > 30 && v < 100)
            continue;
        got.emplace_back(x, img.pixelIndex(x, 0));
        // The test v < 30 comes first, so the lookup is not read beyond the cells it was built
        // for. Count 30 and counts of 100 or more expect 235.
        want.emplace_back(x, v < 30 ? table.Lookup()[v] - 10 : 235);
    }
    EXPECT_EQ(got, want);
}

TEST_F(BmpTest, FailuresAreValuesAndLeaveNoFile) {
    table.SetLayout(LookupLayout::kPaletteIndex);
    ApplyColorTable(table, 50, nullptr);
    const std::string image = MakeImage("OK", 8, 8, 50);
    using Status = BmpResult::Status;

    // The image is missing here, and the output must not appear either: a failed read may not
    // leave an empty picture behind.
    BmpResult missing = WriteBmp8("C:\\ZELTO\\NONE.bmp", "C:\\ZELTO\\NONE.ZIM", table, palette);
    EXPECT_EQ(missing.status, Status::kCannotReadImage);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/NONE.bmp")));

    BmpResult nodir = WriteBmp8("C:\\NO\\DIR\\OK.bmp", image, table, palette);
    EXPECT_EQ(nodir.status, Status::kCannotCreate);
    EXPECT_EQ(nodir.osError, ENOENT);
    EXPECT_NE(Describe(nodir).find("C:\\NO\\DIR\\OK.bmp"), std::string::npos);

    // The table still holds palette indices, one byte per cell, which the 24-bit writer must
    // refuse and not read as 4-byte colours.
    EXPECT_EQ(WriteBmp24("C:\\ZELTO\\OK.bmp", image, table).status, Status::kWrongLayout);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/OK.bmp")));
}

TEST_F(BmpTest, WriteFailurePartWayRemovesTheFile) {
    table.SetLayout(LookupLayout::kPaletteIndex);
    ApplyColorTable(table, 50, nullptr);
    const std::string image = MakeImage("BIG", 640, 100, 50);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. Once ignored,
    // the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lim = old;
    // The finished file would take 998 + 640 * 100 = 64998 bytes, so the limit is met part way.
    // The source image is made beforehand because it would exceed the limit too. Lowering just the
    // soft limit lets the old value be restored.
    lim.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    BmpResult r = WriteBmp8("C:\\ZELTO\\BIG.bmp", image, table, palette);
    // Restored before the results are checked, because the limit covers the whole process and
    // would reach later tests.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_EQ(r.status, BmpResult::Status::kWriteFailed);
    EXPECT_EQ(r.osError, EFBIG);
    EXPECT_FALSE(r.partialLeft);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/BIG.bmp")));
}
