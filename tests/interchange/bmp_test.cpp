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
#include "platform/bytes.h"
#include "support/temp_dir.h"

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

class LayoutScope {
  public:
    explicit LayoutScope(LookupLayout layout) : m_old(CColorTable::Layout()) {
        CColorTable::SetLayout(layout);
    }
    ~LayoutScope() { CColorTable::SetLayout(m_old); }

  private:
    LookupLayout m_old;
};

// A count for every pixel that touches the whole range 0..limit and, now and then, a count above
// it (which reads as the limit).
std::uint16_t CountAt(unsigned x, unsigned y, std::uint16_t limit) {
    const unsigned v = (x * 7 + y * 3) % (limit + 2u);
    return static_cast<std::uint16_t>(v == limit + 1u ? limit + 5u : v);
}

struct BmpTest : ::testing::Test {
    TempDir tmp;
    CColorTable table;
    std::array<PaletteEntry, 236> palette{};

    BmpTest() {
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

    QImage Load(const std::string& file) {
        QImage img;
        EXPECT_TRUE(img.load(QString::fromStdString(tmp.OnC("ZELTO/" + file).string()), "BMP"));
        return img;
    }

    // What the screen shows for a count: the palette index (8-bit) or the colour (24-bit).
    int ExpectedIndex(std::uint16_t v, std::uint16_t limit) const {
        v = std::min(v, limit);
        const std::uint8_t cell = table.Lookup()[v];
        return v == limit || cell < 10 ? 235 : cell - 10;
    }
    QRgb ExpectedColor(std::uint16_t v, std::uint16_t limit) const {
        const std::uint8_t* cell = &table.Lookup()[4 * std::size_t{std::min(v, limit)}];
        return qRgb(cell[2], cell[1], cell[0]);
    }
};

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
    const Case cases[] = {
        {BmpFormat::kPalette8, 640, 480, 640, 998 + 640 * 480},
        {BmpFormat::kPalette8, 641, 480, 644, 998 + 644 * 480},
        {BmpFormat::kDirect24, 3, 2, 12, 54 + 12 * 2},
        {BmpFormat::kDirect24, 4, 3, 12, 54 + 12 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const bool indexed = c.format == BmpFormat::kPalette8;
        LayoutScope layout(indexed ? LookupLayout::kPaletteIndex : LookupLayout::kDirectColor);
        const std::uint16_t limit = 200;
        ApplyColorTable(table, limit, nullptr);
        const std::string image = MakeImage("IMG", c.width, c.height, limit);
        BmpResult r = indexed ? WriteBmp8("C:\\ZELTO\\IMG.bmp", image, table, palette)
                              : WriteBmp24("C:\\ZELTO\\IMG.bmp", image, table);
        ASSERT_TRUE(r) << Describe(r);
        EXPECT_EQ(BmpRowBytes(c.format, c.width), c.rowBytes);

        const auto bytes = ReadBytes(tmp.OnC("ZELTO/IMG.bmp"));
        ASSERT_EQ(bytes.size(), c.fileSize);
        EXPECT_EQ(U32At(bytes, 2), c.fileSize);
        EXPECT_EQ(U32At(bytes, 10), indexed ? 998u : 54u);
        EXPECT_EQ(U32At(bytes, 34), c.rowBytes * c.height);
        EXPECT_EQ(U32At(bytes, 46), indexed ? 236u : 0u);
        EXPECT_EQ(U32At(bytes, 50), indexed ? 236u : 0u);
        // Padding bytes of the first stored row are zero.
        const std::size_t used = indexed ? c.width : 3 * c.width;
        for (std::size_t i = used; i < c.rowBytes; ++i)
            EXPECT_EQ(bytes[(indexed ? 998 : 54) + i], 0) << i;

        QImage img = Load("IMG.bmp");
        ASSERT_EQ(img.width(), static_cast<int>(c.width));
        ASSERT_EQ(img.height(), static_cast<int>(c.height));
        if (indexed) {
            ASSERT_EQ(img.format(), QImage::Format_Indexed8);
            ASSERT_EQ(img.colorCount(), 236);
            for (int i = 0; i < 235; ++i)
                ASSERT_EQ(img.color(i), qRgb(palette[i].red, palette[i].green, palette[i].blue));
            EXPECT_EQ(img.color(235), qRgb(0, 0, 0));
        }
        // The image's top row is the picture's top row.
        for (unsigned y = 0; y < c.height; ++y) {
            for (unsigned x = 0; x < c.width; ++x) {
                const std::uint16_t v = CountAt(x, y, limit);
                const int px = static_cast<int>(x), py = static_cast<int>(y);
                if (indexed) {
                    ASSERT_EQ(img.pixelIndex(px, py), ExpectedIndex(v, limit)) << x << "," << y;
                } else {
                    ASSERT_EQ(img.pixel(px, py), ExpectedColor(v, limit)) << x << "," << y;
                }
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
        LayoutScope layout(indexed ? LookupLayout::kPaletteIndex : LookupLayout::kDirectColor);
        ApplyColorTable(table, limit, nullptr);
        BmpResult r = indexed ? WriteBmp8("C:\\ZELTO\\PART.bmp", image, table, palette)
                              : WriteBmp24("C:\\ZELTO\\PART.bmp", image, table);
        ASSERT_TRUE(r) << Describe(r);
        QImage img = Load("PART.bmp");
        ASSERT_EQ(img.height(), 20);
        for (unsigned i = 0; i < 100; ++i) {
            const unsigned x = i % 5, y = i / 5;
            const std::uint16_t v = i < 58 ? CountAt(x, y, limit) : limit;
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            if (indexed) {
                ASSERT_EQ(img.pixelIndex(px, py), ExpectedIndex(v, limit)) << i;
            } else {
                ASSERT_EQ(img.pixel(px, py), ExpectedColor(v, limit)) << i;
            }
        }
    }
}

TEST_F(BmpTest, TheLookupsOwnLimitIsTheInsideColour) {
    // Open Image builds the lookup up to the image's highest count, below its limit: that count's
    // cell is the inside colour, which the 8-bit file has at 235.
    LayoutScope layout(LookupLayout::kPaletteIndex);
    const std::string image = MakeImage("MAXC", 40, 1, 100);
    ApplyColorTable(table, 30, nullptr);
    ASSERT_TRUE(WriteBmp8("C:\\ZELTO\\MAXC.bmp", image, table, palette));
    QImage img = Load("MAXC.bmp");
    for (int x = 0; x < 40; ++x) {
        const std::uint16_t v = CountAt(static_cast<unsigned>(x), 0, 100);
        if (v == 30 || v >= 100) {
            EXPECT_EQ(img.pixelIndex(x, 0), 235) << x;
        } else if (v < 30) {
            EXPECT_EQ(img.pixelIndex(x, 0), table.Lookup()[v] - 10) << x;
        }
    }
}

TEST_F(BmpTest, FailuresAreValuesAndLeaveNoFile) {
    LayoutScope layout(LookupLayout::kPaletteIndex);
    ApplyColorTable(table, 50, nullptr);
    const std::string image = MakeImage("OK", 8, 8, 50);
    using Status = BmpResult::Status;

    BmpResult missing = WriteBmp8("C:\\ZELTO\\NONE.bmp", "C:\\ZELTO\\NONE.ZIM", table, palette);
    EXPECT_EQ(missing.status, Status::kCannotReadImage);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/NONE.bmp")));

    BmpResult nodir = WriteBmp8("C:\\NO\\DIR\\OK.bmp", image, table, palette);
    EXPECT_EQ(nodir.status, Status::kCannotCreate);
    EXPECT_EQ(nodir.osError, ENOENT);
    EXPECT_NE(Describe(nodir).find("C:\\NO\\DIR\\OK.bmp"), std::string::npos);

    EXPECT_EQ(WriteBmp24("C:\\ZELTO\\OK.bmp", image, table).status, Status::kWrongLayout);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/OK.bmp")));
}

TEST_F(BmpTest, WriteFailurePartWayRemovesTheFile) {
    LayoutScope layout(LookupLayout::kPaletteIndex);
    ApplyColorTable(table, 50, nullptr);
    const std::string image = MakeImage("BIG", 640, 100, 50);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lim = old;
    lim.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    BmpResult r = WriteBmp8("C:\\ZELTO\\BIG.bmp", image, table, palette);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_EQ(r.status, BmpResult::Status::kWriteFailed);
    EXPECT_EQ(r.osError, EFBIG);
    EXPECT_FALSE(r.partialLeft);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/BIG.bmp")));
}
