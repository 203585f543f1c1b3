/*
 * Checks the byte layout of the image header and the file class built on it, using real files in a
 * temporary directory. An image is a 160-byte header followed by 16-bit counts, low byte first,
 * row by row. The tests make such files with the helpers or through Create, then take a CImageFile
 * through SetPath, an open call, SeekRow, block reads and Close. Closing an opened file forgets
 * its path, so opening it again needs another SetPath. The open, seek and read calls return 1 for
 * success and 0 for failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/image_file.h"
#include "support/temp_dir.h"

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Edges are inclusive indices, so 640 columns give right = 639. A width of 65536 gives 65535,
// which becomes -1 in the signed field; the refusal tests depend on that wrap. left and bottom
// keep their defaults.
ImageHeader MakeHeader(unsigned width, unsigned height, std::uint16_t limit) {
    ImageHeader h;
    h.right = static_cast<std::int16_t>(width - 1);
    h.top = static_cast<std::int16_t>(height - 1);
    h.limit = limit;
    std::strcpy(h.minXText, "-2.0");
    h.SetName("TOWER");
    return h;
}

// An image file with the given header and counts (row-major, as stored).
void WriteImage(const std::filesystem::path& p, const ImageHeader& h,
                const std::vector<std::uint16_t>& counts) {
    // The number of counts is not checked against the header, so a test can store an image with
    // missing rows or with no rows at all.
    auto hb = h.ToBytes();
    std::vector<unsigned char> bytes(hb.begin(), hb.end());
    for (auto c : counts) {
        bytes.push_back(static_cast<unsigned char>(c));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    WriteBytes(p, bytes);
}

// Maps each count up to limit to itself, so a looked-up value shows which count was used. Cells
// are 8 bits wide, so this holds for limits up to 255.
std::vector<std::uint8_t> IdentityTable(unsigned limit) {
    std::vector<std::uint8_t> t(limit + 1);
    for (unsigned i = 0; i <= limit; ++i)
        t[i] = static_cast<std::uint8_t>(i);
    return t;
}

}  // namespace

TEST(ImageHeader, WidthAndHeightFromEdgeIndices) {
    struct Case {
        std::int16_t left, right, top, bottom;
        unsigned width, height;
    } cases[] = {
        {0, 639, 479, 0, 640, 480},
        {639, 0, 479, 0, 640, 480},
        {0, 0, 0, 0, 1, 1},
        {0, 0, 0, 479, 1, 480},
        // Past 32768 columns the right edge wraps the signed field; the left edge is 0.
        {0, 32767, 32767, 0, 32768, 32768},
        {0, -32768, 0, 0, 32769, 1},
        {0, -2, 0, 0, 65535, 1},
        {1, -2, 0, 0, 4, 1},
    };
    // Either edge may be the larger: 639 to 0 is as wide as 0 to 639. With left at 0 a negative
    // right is taken as unsigned, so -2 means 65534 and the width is 65535. With left at 1 the
    // signed distance counts: 1 and -2 are 3 apart, which makes 4 columns.
    for (const auto& c : cases) {
        ImageHeader h;
        h.left = c.left;
        h.right = c.right;
        h.top = c.top;
        h.bottom = c.bottom;
        EXPECT_EQ(h.Width(), c.width);
        EXPECT_EQ(h.Height(), c.height);
    }
}

TEST(ImageHeader, BytesRoundTripAtTheirOffsets) {
    ImageHeader h = MakeHeader(640, 480, 1000);
    h.minCount = 3;
    h.maxCount = 0x1234;
    h.totalCount = 0xA1B2C3D4;
    auto b = h.ToBytes();
    EXPECT_EQ(b[0], '-');
    EXPECT_EQ(b[132] | (b[133] << 8), 639);
    EXPECT_EQ(b[130] | (b[131] << 8), 479);
    // Numbers are stored low byte first: 0x1234 puts 0x34 at 138, and 0xA1B2C3D4 runs from 0xD4 at
    // 144 to 0xA1 at 147.
    EXPECT_EQ(b[138], 0x34);
    EXPECT_EQ(b[144], 0xD4);
    EXPECT_EQ(b[147], 0xA1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[148])), "TOWER");
    // Reading the bytes back and writing them again compares all 160, including the fields not
    // looked at above.
    EXPECT_EQ(ImageHeader::FromBytes(b.data()).ToBytes(), b);
}

TEST(ImageHeader, TextsWithoutTheirNulStopAtTheFieldEnd) {
    std::array<std::uint8_t, 160> raw;
    // With no zero byte anywhere, a reader that searched for a terminator would run on into the
    // next field.
    raw.fill('7');
    ImageHeader h = ImageHeader::FromBytes(raw.data());
    EXPECT_EQ(h.Name(), std::string(12, '7'));
    EXPECT_EQ(ImageHeader::FieldText(h.minXText, 32), std::string(32, '7'));
    // The 16 letters are cut to 11, which leaves the last byte of the 12-byte field for the NUL.
    h.SetName("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h.Name(), "ABCDEFGHIJK");
}

TEST(CImageFile, SetPathSplitsAndBuildsBothPaths) {
    struct Case {
        const char* given;
        const char* path;
        const char* colorPath;
        const char* base;
        const char* drive;
        const char* dir;
    } cases[] = {
        {"D:\\IMAGES\\TOWER.XYZ", "D:\\IMAGES\\TOWER.ZIM", "D:\\IMAGES\\TOWER.CLR", "TOWER",
         "D:", "\\IMAGES\\"},
        {"MAIN.ZIM", "MAIN.ZIM", "MAIN.CLR", "MAIN", "", ""},
        {"C:MAIN", "C:MAIN.ZIM", "C:MAIN.CLR", "MAIN", "C:", ""},
        {"C:\\A.B\\NAME", "C:\\A.B\\NAME.ZIM", "C:\\A.B\\NAME.CLR", "NAME", "C:", "\\A.B\\"},
    };
    // Any extension given is replaced and a missing one is added. The dot in the directory A.B
    // does not start an extension.
    for (const auto& c : cases) {
        CImageFile f;
        f.SetPath(c.given);
        EXPECT_EQ(f.Path(), c.path);
        EXPECT_EQ(f.ColorPath(), c.colorPath);
        EXPECT_EQ(f.BaseName(), c.base);
        EXPECT_EQ(f.Drive(), c.drive);
        EXPECT_EQ(f.Directory(), c.dir);
        EXPECT_TRUE(f.IsPathSet());
    }
}

// With no file open, Close leaves the path alone, unlike a Close that follows a successful open.
TEST(CImageFile, CloseOfANeverOpenedObjectChangesNothing) {
    CImageFile f;
    f.SetPath("D:\\IMAGES\\TOWER.ZIM");
    f.Close();
    EXPECT_EQ(f.Path(), "D:\\IMAGES\\TOWER.ZIM");
    EXPECT_EQ(f.BaseName(), "TOWER");
    EXPECT_TRUE(f.IsPathSet());
}

TEST(CImageFile, OpeningNeedsAPath) {
    TempDir tmp;
    CImageFile f;
    EXPECT_EQ(f.OpenForRead(), 0);
    EXPECT_EQ(f.OpenForUpdate(), 0);
    EXPECT_EQ(f.Create(MakeHeader(4, 4, 10)), 0);
}

TEST(CImageFile, CloseForgetsPathButKeepsDriveAndDirectory) {
    TempDir tmp;
    WriteImage(tmp.OnC("ZELTO/MAIN.ZIM"), MakeHeader(2, 2, 10), {});
    CImageFile f;
    f.SetPath("C:\\ZELTO\\MAIN.ZIM");
    ASSERT_EQ(f.OpenForRead(), 1);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.IsPathSet());
    EXPECT_EQ(f.Path(), "");
    EXPECT_EQ(f.ColorPath(), "");
    EXPECT_EQ(f.BaseName(), "");
    EXPECT_EQ(f.Drive(), "C:");
    EXPECT_EQ(f.Directory(), "\\ZELTO\\");
}

TEST(CImageFile, UnusableHeadersAreRefused) {
    TempDir tmp;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty file", {}},
        {"shorter than its header", std::vector<unsigned char>(100, 0)},
        {"width 65536",
         [] {
             // right becomes -1, which counts as 65535 from a left edge of 0. That makes 65536
             // columns, one more than the widest case in the width test.
             auto b = MakeHeader(65536, 2, 10).ToBytes();
             return std::vector<unsigned char>(b.begin(), b.end());
         }()},
        {"edges 65536 apart",
         [] {
             ImageHeader h = MakeHeader(1, 2, 10);
             // The same width of 65536 reached from a nonzero left edge, where the signed distance
             // of 65535 is used.
             h.left = -32768;
             h.right = 32767;
             auto b = h.ToBytes();
             return std::vector<unsigned char>(b.begin(), b.end());
         }()},
    };
    for (const auto& c : cases) {
        WriteBytes(tmp.OnC("BAD.ZIM"), c.bytes);
        CImageFile f;
        f.SetPath("C:\\BAD.ZIM");
        EXPECT_EQ(f.OpenForRead(), 0) << c.what;
        EXPECT_FALSE(f.IsOpen()) << c.what;
        EXPECT_EQ(f.OpenForUpdate(), 0) << c.what;
    }
    CImageFile f;
    f.SetPath("C:\\NEW.ZIM");
    // Create applies the same check as the open calls, so a file with such a header cannot be
    // started either.
    EXPECT_EQ(f.Create(MakeHeader(65536, 2, 10)), 0);
}

TEST(CImageFile, CreateWritesTheHeaderAndOpenForUpdateAppends) {
    TempDir tmp;
    CImageFile f;
    f.SetPath("C:\\T.ZIM");
    ImageHeader h = MakeHeader(3, 2, 10);
    ASSERT_EQ(f.Create(h), 1);
    f.Close();
    EXPECT_EQ(std::filesystem::file_size(tmp.OnC("T.ZIM")), 160u);
    f.SetPath("C:\\T.ZIM");
    ASSERT_EQ(f.OpenForUpdate(), 1);
    // Opening for update leaves the position at the end of the stored data. The 6 bytes of one
    // row, three counts, therefore bring the file to 166 bytes.
    EXPECT_EQ(f.GetPosition(), 160u);
    EXPECT_EQ(f.Width(), 3u);
    const std::uint8_t row[6] = {1, 0, 2, 0, 3, 0};
    f.Write(row, sizeof row);
    f.Close();
    EXPECT_EQ(std::filesystem::file_size(tmp.OnC("T.ZIM")), 166u);
}

TEST(CImageFile, BlockReadsPadMissingRowsWithTheLimit) {
    TempDir tmp;
    const unsigned w = 4;
    const std::uint16_t limit = 200;
    // 11 stored rows: one whole block and 3 rows of the next; row r holds r*10 + column.
    std::vector<std::uint16_t> counts;
    for (unsigned r = 0; r < 11; ++r) {
        for (unsigned c = 0; c < w; ++c)
            counts.push_back(static_cast<std::uint16_t>(r * 10 + c));
    }
    counts[5] = 60000;  // above the limit, as a foreign file may hold
    WriteImage(tmp.OnC("P.ZIM"), MakeHeader(w, 20, limit), counts);

    CImageFile f;
    f.SetPath("C:\\P.ZIM");
    ASSERT_EQ(f.OpenForRead(), 1);
    auto table = IdentityTable(limit);
    // A block is 8 rows, here 32 counts. The 44 stored counts fill one block and the first 12
    // places of the next.
    std::vector<std::uint16_t> buf(8 * w);
    std::vector<std::uint8_t> out(8 * w);

    ASSERT_EQ(f.SeekRow(0), 1);
    EXPECT_EQ(f.AtEnd(), 0);
    ASSERT_EQ(f.ReadBlockPaletteIndices(buf.data(), 8 * w, table.data(), out.data()), 1);
    EXPECT_EQ(f.AtEnd(), 0);
    // The raw buffer keeps the count as stored; the clamp applies to the lookup.
    EXPECT_EQ(buf[5], 60000);
    EXPECT_EQ(out[5], limit) << "a count above the limit is looked up as the limit";
    // The last place of the block is row 7, column 3: 7 * 10 + 3.
    EXPECT_EQ(out[8 * w - 1], 73);

    // The next block has 3 of its 8 rows.
    ASSERT_EQ(f.ReadBlockPaletteIndices(buf.data(), 8 * w, table.data(), out.data()), 1);
    EXPECT_EQ(f.AtEnd(), 1);
    for (unsigned i = 0; i < 8 * w; ++i) {
        // The second block starts at row 8, so i = 0 gives 80 and i = 11 gives 103. From i = 12 on
        // the places hold the limit, 200.
        const unsigned expected = i < 3 * w ? (8 + i / w) * 10 + i % w : limit;
        EXPECT_EQ(buf[i], expected) << i;
        EXPECT_EQ(out[i], expected) << i;
    }

    // Seeking to the first row not stored sets the flag; the read gives only limit values.
    ASSERT_EQ(f.SeekRow(11), 1);
    EXPECT_EQ(f.AtEnd(), 1);
    std::vector<std::uint32_t> table4(limit + 1), out4(8 * w);
    for (unsigned i = 0; i <= limit; ++i)
        table4[i] = 0x01000000u + i;
    // A return of 1 does not mean that rows were stored, since a read past the end succeeds too.
    // AtEnd tells the two apart.
    ASSERT_EQ(f.ReadBlockColors(buf.data(), 8 * w, table4.data(), out4.data()), 1);
    for (unsigned i = 0; i < 8 * w; ++i) {
        EXPECT_EQ(buf[i], limit);
        EXPECT_EQ(out4[i], 0x01000000u + limit);
    }
}

// Without an open file the calls return 0; they do not fill the buffers with limit values and
// succeed, as a read past the stored rows does.
TEST(CImageFile, RowOperationsFailOnAClosedFile) {
    CImageFile f;
    std::uint16_t buf[8];
    std::uint8_t table[1] = {0}, out[8];
    EXPECT_EQ(f.SeekRow(0), 0);
    EXPECT_EQ(f.ReadBlockPaletteIndices(buf, 8, table, out), 0);
}

TEST(CImageFile, LookupsNeverReadPastTheirTable) {
    // A deep image read through a lookup with fewer cells than its limit needs.
    TempDir tmp;
    WriteImage(tmp.OnC("DEEP.ZIM"), MakeHeader(2, 8, 60000), {0, 3, 4, 59999, 60000, 65535});
    CImageFile f;
    f.SetPath("C:\\DEEP.ZIM");
    ASSERT_EQ(f.OpenForRead(), 1);
    ASSERT_EQ(f.SeekRow(0), 1);
    const std::uint32_t table[4] = {10, 11, 12, 13};
    std::uint16_t buf[16];
    std::uint32_t out[16];
    // The last argument is the number of cells, so indices are held to 3 although the limit is
    // 60000. Count 0 takes 10, while 3, 4 and 65535 all take 13.
    ASSERT_EQ(f.ReadBlockColors(buf, 16, table, out, 4), 1);
    const std::uint32_t expected[6] = {10, 13, 13, 13, 13, 13};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}
