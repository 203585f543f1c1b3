// PNG files are decoded with Qt's reader and compared with the BMP of the same image: the pixels
// must be the same, colour for colour and, in the indexed file, index for index.
#include <gtest/gtest.h>

#include <QImage>
#include <cerrno>
#include <filesystem>

#include "color/color_load.h"
#include "interchange/bmp.h"
#include "interchange/export_fixture.h"
#include "interchange/png.h"
#include "support/file_size_limit.h"
#include "support/png_chunks.h"
#include "support/temp_dir.h"

using testing_support::ExportFixture;
using testing_support::FileSizeLimit;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

constexpr const char* kText =
    "ULX -2.000000000000000000000\nULY 1.250000000000000000000\nITER 90\nIMAGEDESC IMG\n";

using PngTest = ExportFixture;

TEST_F(PngTest, PixelsEqualTheBmps) {
    struct Case {
        PngFormat format;
        unsigned width, height;
        std::size_t stored;  // counts in the image file; the rest read as the limit
    };
    const Case cases[] = {
        {PngFormat::kPalette8, 1, 1, SIZE_MAX},    {PngFormat::kPalette8, 7, 3, SIZE_MAX},
        {PngFormat::kPalette8, 33, 9, 33 * 4 + 5}, {PngFormat::kRgb24, 1, 1, SIZE_MAX},
        {PngFormat::kRgb24, 5, 4, SIZE_MAX},       {PngFormat::kRgb24, 31, 6, 31 * 2 + 1},
    };
    const std::uint16_t limit = 120;
    for (const Case& c : cases) {
        const bool indexed = c.format == PngFormat::kPalette8;
        SCOPED_TRACE((indexed ? "palette " : "rgb ") + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        table.SetLayout(indexed ? LookupLayout::kPaletteIndex : LookupLayout::kDirectColor);
        ApplyColorTable(table, limit, nullptr);
        const std::string image = MakeImage("IMG", c.width, c.height, limit, c.stored);
        const BmpResult b = indexed ? WriteBmp8("C:\\ZELTO\\IMG.bmp", image, table, palette)
                                    : WriteBmp24("C:\\ZELTO\\IMG.bmp", image, table);
        ASSERT_TRUE(b) << Describe(b);
        const PngResult p = indexed ? WritePng8("C:\\ZELTO\\IMG.png", image, table, palette, kText)
                                    : WritePng24("C:\\ZELTO\\IMG.png", image, table, kText);
        ASSERT_TRUE(p) << Describe(p);

        const QImage bmp = Load("IMG.bmp", "BMP");
        const QImage png = Load("IMG.png", "PNG");
        ASSERT_EQ(png.size(), bmp.size());
        ASSERT_EQ(png.format() == QImage::Format_Indexed8, indexed);
        // The 8-bit one has the BMP's colours, the RGB one none; neither is transparent.
        EXPECT_EQ(png.colorTable(), bmp.colorTable());
        EXPECT_FALSE(png.hasAlphaChannel());
        // The palette index where there is one, else -1.
        auto index = [](const QImage& img, int x, int y) {
            return img.format() == QImage::Format_Indexed8 ? img.pixelIndex(x, y) : -1;
        };
        for (int y = 0; y < bmp.height(); ++y) {
            for (int x = 0; x < bmp.width(); ++x) {
                ASSERT_EQ(png.pixel(x, y), bmp.pixel(x, y)) << x << "," << y;
                ASSERT_EQ(index(png, x, y), index(bmp, x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(PngTest, TheDescriptionRoundTrips) {
    table.SetLayout(LookupLayout::kDirectColor);
    ApplyColorTable(table, 50, nullptr);
    const std::string image = MakeImage("TXT", 3, 3, 50);
    ASSERT_TRUE(WritePng24("C:\\ZELTO\\TXT.png", image, table, kText));
    EXPECT_EQ(ReadPngDescription("C:\\ZELTO\\TXT.png"), kText);
    // Another program's reader sees the same text under the registered keyword.
    EXPECT_EQ(Load("TXT.png", "PNG").text("Description").toStdString(), kText);
}

TEST_F(PngTest, DescriptionsOtherWritersStoreAreFoundAndOthersAreNot) {
    // Qt stores a long text compressed (zTXt) and a non-Latin-1 one as iTXt.
    const std::string longText = std::string(kText) + std::string(600, '#') + "\n";
    const std::string unicode = "IMAGEDESC IMG\n\xc3\x9f\xe2\x82\xac\n";
    struct Case {
        const char* file;
        std::string text;  // "" to write no text
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"long.png", longText, longText},
        {"intl.png", unicode, unicode},
        {"none.png", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(Qt::red);
        if (!c.text.empty())
            img.setText("Description", QString::fromUtf8(c.text.c_str()));
        ASSERT_TRUE(
            img.save(QString::fromStdString(tmp.OnC("ZELTO/" + std::string(c.file))), "PNG"));
        EXPECT_EQ(ReadPngDescription("C:\\ZELTO\\" + std::string(c.file)), c.found);
    }

    // A file that is no PNG, a PNG cut short in its header, and no file at all.
    WriteBytes(tmp.OnC("ZELTO/text.png"), std::vector<unsigned char>(kText, kText + 20));
    EXPECT_EQ(ReadPngDescription("C:\\ZELTO\\text.png"), std::nullopt);
    std::vector<unsigned char> cut = ReadBytes(tmp.OnC("ZELTO/long.png"));
    cut.resize(40);
    WriteBytes(tmp.OnC("ZELTO/cut.png"), cut);
    EXPECT_EQ(ReadPngDescription("C:\\ZELTO\\cut.png"), std::nullopt);
    EXPECT_EQ(ReadPngDescription("C:\\ZELTO\\missing.png"), std::nullopt);
}

TEST_F(PngTest, ATextChunkIsReadWholeNulBytesIncluded) {
    const struct {
        const char* what;
        std::string keyword, text;
        std::optional<std::string> found;
    } cases[] = {
        {"plain", "Description", "ITER 5\n", "ITER 5\n"},
        {"empty", "Description", "", ""},
        {"a NUL inside", "Description", std::string("ITER 5\n\0junk", 12),
         std::string("ITER 5\n\0junk", 12)},
        {"another keyword", "Comment", "ITER 5\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(tmp.OnC("ZELTO/made.png"), testing_support::PngWithText(c.keyword, c.text));
        EXPECT_EQ(ReadPngDescription("C:\\ZELTO\\made.png"), c.found);
    }
    // The hand-made file is a PNG another reader takes.
    EXPECT_FALSE(QImage(QString::fromStdString(tmp.OnC("ZELTO/made.png").string())).isNull());
}

TEST_F(PngTest, FailuresAreValuesAndLeaveNoFile) {
    using Status = PngResult::Status;
    table.SetLayout(LookupLayout::kPaletteIndex);
    ApplyColorTable(table, 50, nullptr);
    const std::string image = MakeImage("OK", 8, 8, 50);

    EXPECT_EQ(WritePng8("C:\\ZELTO\\NONE.png", "C:\\ZELTO\\NONE.ZIM", table, palette, kText).status,
              Status::kCannotReadImage);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/NONE.png")));

    const PngResult nodir = WritePng8("C:\\NO\\DIR\\OK.png", image, table, palette, kText);
    EXPECT_EQ(nodir.status, Status::kCannotCreate);
    EXPECT_EQ(nodir.osError, ENOENT);

    EXPECT_EQ(WritePng24("C:\\ZELTO\\OK.png", image, table, kText).status, Status::kWrongLayout);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/OK.png")));

    // A disk that fills part way, after the palette and the text, in the pixels.
    const std::string big = MakeImage("BIG", 640, 200, 50);
    PngResult full;
    {
        FileSizeLimit limit(900);
        full = WritePng8("C:\\ZELTO\\BIG.png", big, table, palette, kText);
    }
    EXPECT_EQ(full.status, Status::kWriteFailed);
    EXPECT_EQ(full.osError, EFBIG);
    EXPECT_FALSE(full.partialLeft);
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("ZELTO/BIG.png")));
}

}  // namespace
