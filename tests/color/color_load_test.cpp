/*
 * Tests colour files of 256 bytes, from the place of each field up to loading, the fallback file,
 * copying and the messages for failures. The fixture gives each test its own drive C:; the tests
 * put and get files through the host path, while the code under test is given DOS paths. A load is
 * expected to purge, sort, generate, build the lookup and fill the palette, whereas a copy keeps
 * the stored order and the empty ranges. Several tests compare whole file images from ToFileBytes,
 * so a change in an unrelated field shows too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "color/color_load.h"
#include "color/color_table.h"
#include "color_fixture.h"
#include "platform/bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps what a load sends to a palette. It starts with 256 entries, not the 236 that a load in the
// one-byte layout asks for, so a Resize that did not happen is noticed. The call counter tells
// whether the palette was touched at all.
class RecordingPalette : public PaletteSink {
  public:
    void Resize(std::size_t n) override {
        size = n;
        entries.resize(n);
        ++calls;
    }
    void SetEntries(std::size_t first, std::span<const PaletteEntry> e) override {
        // On failure ASSERT_LE returns from this function, so the copy below cannot run past the
        // vector. A Resize to a sufficient size has to come first.
        ASSERT_LE(first + e.size(), entries.size());
        std::copy(e.begin(), e.end(), entries.begin() + static_cast<std::ptrdiff_t>(first));
        ++calls;
    }
    std::size_t size = 256;
    int calls = 0;
    std::vector<PaletteEntry> entries = std::vector<PaletteEntry>(256);
};

class ColorFiles : public ::testing::Test {
  protected:
    void Put(const std::string& relative, const Bytes& bytes) {
        // Binary mode keeps the bytes as they are, and opening truncates, so a shorter file leaves
        // nothing of a longer one behind. The directory must exist already; TempDrive makes ZELTO.
        std::ofstream out(m_drive.Host(relative), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    void Put(const std::string& relative, const CColorTable& t) {
        const auto bytes = t.ToFileBytes();
        Put(relative, Bytes(bytes.begin(), bytes.end()));
    }
    Bytes Get(const std::string& relative) {
        // A file that cannot be opened gives an empty vector, which equals no 256-byte image.
        std::ifstream in(m_drive.Host(relative), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) {
        return std::filesystem::exists(m_drive.Host(relative));
    }
    static Bytes BytesOf(const CColorTable& t) {
        const auto bytes = t.ToFileBytes();
        return Bytes(bytes.begin(), bytes.end());
    }

    // A model with an empty range to purge and bands stored out of order.
    static void SampleModel(CColorTable& t) {
        // The purge turns ranges 1 and 2 into 0 and 1, with 3 + 4 = 7 entries, and the list {1, 2}
        // into {0, 1}. Sorted, the starts run 7, 300, 1000, 40000, and the first of them then
        // becomes 0.
        SetModel(
            t,
            {MakeRange(RGB, 0, {1, 2, 3}, {4, 5, 6}), MakeRange(RGB, 3, {0, 0, 0}, {255, 0, 0}),
             MakeRange(HIS, 4, {0, 0, 255}, {0, 255, 0})},
            {MakeBand(300, {2}), MakeBand(7, {1, 2}, 2), MakeBand(1000, {1}),
             MakeBand(40000, {2})});
        // 123 does not match the lengths, so a count of 7 after a load shows that it was worked
        // out anew.
        t.SetNEntries(123);
        t.SetIterations(16384);
    }

    // GoogleTest makes a new fixture object for each test, so the drive is fresh each time and no
    // file carries over.
    TempDrive m_drive;
};

TEST_F(ColorFiles, WrittenAndReadBackGivesTheSameBytes) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    Bytes bytes(256);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    // No range or band in use, so that any bytes in their slots make a file the model holds.
    platform::PutU16(&bytes[0], 0);
    platform::PutU16(&bytes[0x94], 0);
    CColorTable t;
    // Nothing may be tidied on the way in or out: even the slots not in use have to come back byte
    // for byte.
    t.FromFileBytes(bytes);
    ASSERT_TRUE(WriteColorFile("C:\\ZELTO\\ROUND.CLR", t));
    EXPECT_EQ(Get("ZELTO/ROUND.CLR"), bytes);
    CColorTable back;
    ASSERT_TRUE(ReadColorFile("C:\\ZELTO\\ROUND.CLR", back));
    EXPECT_EQ(BytesOf(back), bytes);
}

// The parts add up to 256 bytes: the range count at 0, eight ranges of 18 bytes from 0x02, the
// entry count at 0x92, the band count at 0x94, four bands of 26 bytes from 0x96 and the limit at
// 0xFE.
TEST_F(ColorFiles, FieldsSitAtTheirOffsetsLittleEndian) {
    CColorTable t;
    SetModel(t, {}, {});
    // SetModel has stored both counts as 0, so they are set after it. The count and the slots are
    // stored separately, which lets slots be filled one at a time.
    t.SetNRanges(3);
    t.Range(1) = MakeRange(RGBSYM, 0x1234, {1, 2, 3}, {4, 5, 0x0106}, REDTOBLUE);
    t.SetNEntries(0xABCD);
    t.SetNBands(2);
    t.Band(2) = MakeBand(0x7FFF, {0, 0, 0, 0, 0, 0, 0, 5}, 2, 3, 1);
    t.SetIterations(0x4000);
    const Bytes b = BytesOf(t);
    // The low byte comes first: 0x0106 lies in the file as 06 01, and reading it the other way
    // round would give 0x0601.
    auto word = [&](std::size_t at) { return b[at] | (b[at + 1] << 8); };
    EXPECT_EQ(word(0x00), 3);
    const std::size_t r1 = 0x02 + 18;
    // A range is nine words: style, length, dir, then three components of the start colour and
    // three of the end colour.
    const int range1[] = {3, 0x1234, 1, 1, 2, 3, 4, 5, 0x0106};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(word(r1 + 2 * i), range1[i]) << i;
    EXPECT_EQ(word(0x92), 0xABCD);
    EXPECT_EQ(word(0x94), 2);
    // Slot 2 begins at 0x96 + 52 = 0xCA. A band is thirteen words: start, width, offset, nranges,
    // eight list entries and alternate.
    const std::size_t b2 = 0x96 + 2 * 26;
    const int band2[] = {0x7FFF, 2, 3, 8, 0, 0, 0, 0, 0, 0, 0, 5, 1};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(word(b2 + 2 * i), band2[i]) << i;
    EXPECT_EQ(word(0xFE), 0x4000);
}

TEST_F(ColorFiles, DamagedFilesAreRefusedAndChangeNothing) {
    // Offsets of the fields a damage touches: range i's length, band j's entry count and its
    // list entry p.
    auto length = [](int i) { return 0x02 + 18 * i + 2; };
    // Start, width and offset fill the first six bytes of a band. For band 1 the count is
    // therefore at 0x96 + 26 + 6 = 0xB6, and entry 1 of its list at 0xBA.
    auto entries = [](int j) { return 0x96 + 26 * j + 6; };
    auto entry = [](int j, int p) { return 0x96 + 26 * j + 8 + 2 * p; };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        bool damaged;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, true},
        {"three bytes", [](Bytes& b) { b.resize(3); }, true},
        {"one byte short", [](Bytes& b) { b.resize(255); }, true},
        {"nine ranges", [](Bytes& b) { platform::PutU16(&b[0], 9); }, true},
        {"a negative range count", [](Bytes& b) { platform::PutU16(&b[0], 0xFFFF); }, true},
        {"five bands", [](Bytes& b) { platform::PutU16(&b[0x94], 5); }, true},
        {"a negative band count", [](Bytes& b) { platform::PutU16(&b[0x94], 0x8000); }, true},
        {"a band of nine entries", [&](Bytes& b) { platform::PutU16(&b[entries(1)], 9); }, true},
        {"a band of negative entries", [&](Bytes& b) { platform::PutU16(&b[entries(0)], 0xFFFE); },
         true},
        {"an entry past the eighth range", [&](Bytes& b) { platform::PutU16(&b[entry(1, 1)], 8); },
         true},
        // What the model holds as it is: the edges, and slots not in use.
        {"eight ranges and four bands",
         [&](Bytes& b) {
             platform::PutU16(&b[0], 8);
             platform::PutU16(&b[0x94], 4);
             platform::PutU16(&b[entries(3)], 8);
         },
         false},
        {"an entry naming the eighth range",
         [&](Bytes& b) { platform::PutU16(&b[entry(1, 1)], 7); }, false},
        {"a range of length 0", [&](Bytes& b) { platform::PutU16(&b[length(0)], 0); }, false},
        // Empty ranges, which loading purges, as the old program's files may hold them.
        {"a range in use of negative length",
         [&](Bytes& b) { platform::PutU16(&b[length(2)], 0xFFFF); }, false},
        {"a range in use of the most negative length",
         [&](Bytes& b) { platform::PutU16(&b[length(1)], 0x8000); }, false},
        {"a slot past the ranges in use",
         [&](Bytes& b) { platform::PutU16(&b[length(5)], 0x8000); }, false},
        {"an entry past the band's count",
         [&](Bytes& b) { platform::PutU16(&b[entry(0, 4)], 300); }, false},
        {"a band past those in use",
         [&](Bytes& b) {
             // With three bands in use, slot 3 is no longer judged, so its count of -1 does no
             // harm to the load.
             platform::PutU16(&b[0x94], 3);
             platform::PutU16(&b[entries(3)], 0xFFFF);
         },
         false},
        {"a longer file", [](Bytes& b) { b.resize(300, 0xEE); }, false},
    };
    CColorTable file;
    SampleModel(file);
    const Bytes good = BytesOf(file);
    for (const Case& c : cases) {
        // Each case changes its own copy, so damage from one case does not reach the next.
        Bytes bytes = good;
        c.change(bytes);
        Put("ZELTO/HURT.CLR", bytes);
        // DEFAULT.CLR beside it is no stand-in for a file that is there.
        Put("ZELTO/DEFAULT.CLR", good);
        CColorTable t;
        // This model differs from the one in the file, so a load that went through is visible in
        // the bytes and in the palette.
        SetModel(t, {MakeRange(HIS, 5, {9, 9, 9}, {7, 7, 7})}, {MakeBand(0, {0})});
        RecordingPalette palette;
        ApplyColorTable(t, 300, &palette);
        // Taken after ApplyColorTable, which has set the limit to 300, so only the load can
        // account for a difference.
        const Bytes before = BytesOf(t);
        const auto shown = palette.entries;
        const ColorLoadResult r = LoadColorFile(t, "C:\\ZELTO\\HURT.CLR", 500, &palette);
        using Status = ColorLoadResult::Status;
        EXPECT_EQ(r.status, c.damaged ? Status::kDamaged : Status::kOk)
            << c.what << ": " << MessageFor(r).text;
        EXPECT_EQ(r.path, "C:\\ZELTO\\HURT.CLR") << c.what;
        // A refused file changes nothing; a loaded one is applied.
        EXPECT_EQ(BytesOf(t) == before, c.damaged) << c.what;
        EXPECT_EQ(t.NIter(), c.damaged ? 300 : 500) << c.what;
        EXPECT_EQ(palette.entries == shown, c.damaged) << c.what;
        const UserMessage m = MessageFor(r);
        // Only a refused file is reported; a successful load has an empty text and an empty
        // caption.
        EXPECT_EQ(m.text.find("C:\\ZELTO\\HURT.CLR") != std::string::npos, c.damaged) << m.text;
        EXPECT_EQ(m.caption, c.damaged ? "Damaged Color File" : "") << c.what;
    }
}

TEST_F(ColorFiles, WriteFailsWhenTheFileCannotBeCreated) {
    CColorTable t;
    // TempDrive makes ZELTO but not NOWHERE, and the writer is expected to fail instead of making
    // the directory.
    EXPECT_FALSE(WriteColorFile("C:\\NOWHERE\\X.CLR", t));
}

TEST_F(ColorFiles, LoadAppliesTheFileAndFillsThePalette) {
    CColorTable file(CColorTable::kMaxIterations, LookupLayout::kPaletteIndex);
    SampleModel(file);
    Put("ZELTO/MAIN.CLR", file);
    CColorTable t(CColorTable::kMaxIterations, LookupLayout::kPaletteIndex);
    RecordingPalette palette;
    // The limit passed here, 500, replaces the 16384 stored in the file.
    const ColorLoadResult r = LoadColorFile(t, "C:\\ZELTO\\MAIN.CLR", 500, &palette);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.path, "C:\\ZELTO\\MAIN.CLR");
    EXPECT_EQ(t.NRanges(), 2);
    EXPECT_EQ(t.NEntries(), 7);
    EXPECT_EQ(t.NIter(), 500);
    EXPECT_EQ(t.NBands(), 2);  // the slots at 1000 and 40000 start past the limit
    // Cells in the one-byte layout run from 10 to 245, which makes 236 palette entries, although
    // the ranges generate only 7.
    EXPECT_EQ(palette.size, 236u);
    EXPECT_TRUE(std::equal(palette.entries.begin(), palette.entries.end(), t.Entries().begin()));
    EXPECT_EQ(palette.entries[6].flags, 1);
    EXPECT_EQ(t.Lookup()[0], 10 + 0);  // band from 0: ranges 0 and 1 (were 1 and 2), width 2
    // At width 2, counts 0 to 5 show entries 0, 0, 1, 1, 2, 2, so count 6 begins range 1 at entry
    // 3.
    EXPECT_EQ(t.Lookup()[6], 10 + 3);
    EXPECT_EQ(t.Lookup()[300], 10 + 3);  // the band at 300: range 1 (was 2)
    // The cell at the limit itself belongs to no band and stays zero.
    EXPECT_EQ(t.Lookup()[500], 0);

    // Saved right after the load: purged, sorted, counts as the load left them.
    ASSERT_TRUE(WriteColorFile("C:\\ZELTO\\SAVED.CLR", t));
    CColorTable saved(CColorTable::kMaxIterations, LookupLayout::kPaletteIndex);
    // The bytes are taken in without being applied, so the counts below are the ones in the file.
    saved.FromFileBytes(Get("ZELTO/SAVED.CLR"));
    EXPECT_EQ(saved.NRanges(), 2);
    EXPECT_EQ(saved.NEntries(), 7);
    EXPECT_EQ(saved.NBands(), 2);
    EXPECT_EQ(saved.NIter(), 500);
    EXPECT_EQ(saved.Band(0).start, 0);
    EXPECT_EQ(saved.Band(1).start, 300);
    // Slot 2 lies past the band count of 2, but the file holds all four slots, so its start is
    // kept.
    EXPECT_EQ(saved.Band(2).start, 1000);
}

TEST_F(ColorFiles, LoadFallsBackToDefaultBesideTheFile) {
    CColorTable def;
    SampleModel(def);
    // Length 9 instead of 3 marks the default file. The purge removes range 0, so the marked range
    // is found in slot 0 after the load.
    def.Range(1).length = 9;
    Put("ZELTO/DEFAULT.CLR", def);
    CColorTable t;
    // 40000 exceeds the largest limit and is cut to 16384. A null palette is allowed: the table is
    // still loaded.
    const ColorLoadResult r = LoadColorFile(t, "C:\\ZELTO\\MISSING.CLR", 40000, nullptr);
    ASSERT_TRUE(r);
    // The result names the file that was read, not the one asked for.
    EXPECT_EQ(r.path, "C:\\ZELTO\\DEFAULT.CLR");
    EXPECT_EQ(t.Range(0).length, 9);
    EXPECT_EQ(t.NIter(), 16384);
}

TEST_F(ColorFiles, LoadWithoutEitherFileChangesNothing) {
    CColorTable t;
    SampleModel(t);
    const Bytes before = BytesOf(t);
    RecordingPalette palette;
    const ColorLoadResult r = LoadColorFile(t, "C:\\ZELTO\\MISSING.CLR", 500, &palette);
    EXPECT_EQ(r.status, ColorLoadResult::Status::kCannotOpen);
    const UserMessage m = MessageFor(r);
    EXPECT_EQ(m.text, "Can't open file");
    EXPECT_EQ(m.caption, "Error");
    EXPECT_EQ(BytesOf(t), before);
    // Not even a Resize may reach the palette when no file was read.
    EXPECT_EQ(palette.calls, 0);
}

// Only the part after the last backslash, slash or colon is replaced, and the separator stays as
// written. C:MAIN.CLR has a drive but no directory and gives C:DEFAULT.CLR.
TEST(DefaultColorPath, KeepsDriveAndDirectory) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\ZELTO\\MAIN.CLR", "C:\\ZELTO\\DEFAULT.CLR"},
        {"D:/img/sub/x.clr", "D:/img/sub/DEFAULT.CLR"},
        {"C:MAIN.CLR", "C:DEFAULT.CLR"},
        {"MAIN.CLR", "DEFAULT.CLR"},
        {"\\ZELTO\\MAIN.CLR", "\\ZELTO\\DEFAULT.CLR"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DefaultColorPath(in), out) << in;
}

TEST(ColorMessages, TextsAndCaptions) {
    using L = ColorLoadResult::Status;
    using C = ColorCopyResult::Status;
    struct Case {
        UserMessage got;
        const char* text;
        const char* caption;
    };
    // A file error shows its code in hexadecimal, 5 as 0x5. Copy errors have a fixed text, carry
    // the path in the caption and leave the code out. A successful load and a copy onto the same
    // name produce no message.
    const Case cases[] = {
        {MessageFor(ColorLoadResult{L::kFileError, "C:\\ZELTO\\A.CLR", 5}),
         "Opening C:\\ZELTO\\A.CLR returned a 0x5.", "File Open Error"},
        {MessageFor(ColorLoadResult{L::kMemoryError, "", 0}), "Memory error", "Out of Memory"},
        {MessageFor(ColorLoadResult{L::kOk, "C:\\A.CLR", 0}), "", ""},
        {MessageFor(ColorCopyResult{C::kCannotOpenInfile, "C:\\ZELTO\\IN.CLR", 2}),
         "Cannot open coloring infile", "C:\\ZELTO\\IN.CLR"},
        {MessageFor(ColorCopyResult{C::kCannotOpenOutfile, "C:\\ZELTO\\OUT.CLR", 13}),
         "Cannot open coloring outfile", "C:\\ZELTO\\OUT.CLR"},
        {MessageFor(ColorCopyResult{C::kSameName, "", 0}), "", ""},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(tc.got.text, tc.text);
        EXPECT_EQ(tc.got.caption, tc.caption);
    }
}

TEST_F(ColorFiles, CopyLowersBandStartsToTheNewDepth) {
    CColorTable src;
    SampleModel(src);
    Put("ZELTO/MAIN.CLR", src);
    const ColorCopyResult r =
        CopyColorFile("MAIN", "C:\\ZELTO\\MAIN.CLR", "NEW", "C:\\ZELTO\\NEW.CLR", 500);
    ASSERT_EQ(r.status, ColorCopyResult::Status::kCopied);
    // Only starts above the new depth of 500 change: 1000 and 40000 become 500. The starts 300 and
    // 7, the empty range, the count 123 and the stored limit 16384 stay as they were.
    CColorTable expect;
    SampleModel(expect);
    expect.Band(2).start = 500;
    expect.Band(3).start = 500;
    EXPECT_EQ(Get("ZELTO/NEW.CLR"), BytesOf(expect));
}

TEST_F(ColorFiles, CopyOfAShortFileWritesAllBytes) {
    // A load refuses a file this short, but a copy accepts it and writes the bytes it lacks as
    // zeros: 02 followed by 255 zeros.
    Put("ZELTO/MAIN.CLR", Bytes{0x02, 0x00});
    EXPECT_EQ(CopyColorFile("MAIN", "C:\\ZELTO\\MAIN.CLR", "NEW", "C:\\ZELTO\\NEW.CLR", 10).status,
              ColorCopyResult::Status::kCopied);
    Bytes expect(256, 0);
    expect[0] = 2;
    EXPECT_EQ(Get("ZELTO/NEW.CLR"), expect);
}

TEST_F(ColorFiles, CopyFailuresWriteNothing) {
    CColorTable src;
    SampleModel(src);
    Put("ZELTO/MAIN.CLR", src);
    using S = ColorCopyResult::Status;
    struct Case {
        const char* name;
        const char* sourceName;
        const char* sourcePath;
        const char* newName;
        const char* destPath;
        S status;
        const char* path;
    };
    // In the first case the two paths differ and only the names match, so the names alone decide,
    // without regard to case.
    const Case cases[] = {
        {"same name, any case", "main", "C:\\ZELTO\\MAIN.CLR", "MAIN", "C:\\ZELTO\\MAIN2.CLR",
         S::kSameName, ""},
        {"missing infile", "GONE", "C:\\ZELTO\\GONE.CLR", "NEW", "C:\\ZELTO\\MAIN2.CLR",
         S::kCannotOpenInfile, "C:\\ZELTO\\GONE.CLR"},
        {"outfile in a missing directory", "MAIN", "C:\\ZELTO\\MAIN.CLR", "NEW",
         "C:\\NOWHERE\\NEW.CLR", S::kCannotOpenOutfile, "C:\\NOWHERE\\NEW.CLR"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ColorCopyResult r =
            CopyColorFile(tc.sourceName, tc.sourcePath, tc.newName, tc.destPath, 100);
        EXPECT_EQ(r.status, tc.status);
        EXPECT_EQ(r.path, tc.path);
        // The first two cases name this file as their destination, so its absence shows that
        // nothing was created before the failure was found.
        EXPECT_FALSE(Exists("ZELTO/MAIN2.CLR"));
    }
    EXPECT_EQ(Get("ZELTO/MAIN.CLR"), BytesOf(src));
}

}  // namespace
