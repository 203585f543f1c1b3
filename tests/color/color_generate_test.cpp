/*
 * Pins down the palette entries that colour ranges generate, and the floating-point colour paths.
 * A test puts ranges into a table with SetModel, generates one or all of them and reads the
 * entries back as copies. The lengths of the ranges before it decide where a range begins, so they
 * fix both where GenerateRange writes and what it returns. The entry count stored beforehand
 * matters too: it is the answer for a range not in use, and it sets how far a grey ramp runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "color/color_path.h"
#include "color/color_table.h"
#include "color_fixture.h"

namespace {

const ColorTriple kBlack{0, 0, 0};
const ColorTriple kWhite{255, 255, 255};
const ColorTriple kRed{255, 0, 0};
const ColorTriple kBlue{0, 0, 255};
const ColorTriple kOrange{200, 100, 10};
const ColorTriple kTeal{10, 120, 90};

// Generated entries are expected to hold 1 in their fourth member.
PaletteEntry E(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 1};
}

// Returns a copy, so entries taken before a regeneration can be compared with those after it.
// first + n must not exceed the size of Entries().
std::vector<PaletteEntry> Generated(const CColorTable& t, std::size_t first, std::size_t n) {
    auto all = t.Entries();
    return {all.begin() + first, all.begin() + first + n};
}

struct RangeCase {
    const char* name;
    ColorRange range;
    std::vector<PaletteEntry> entries;
};

// The expected numbers fit component * 255 / 256 cut to a whole number: 200 gives 199.2 and so
// 199, and 0 stays 0. Above 255 only the low byte remains: 300 gives 298, and 298 - 256 = 42. A
// symmetric range of length 5 has three steps and mirrors the first two. At length 2 it has a
// single step, which takes the end colour, except for HISSYM towards blue, which takes the start
// colour.
TEST(GenerateRange, EntriesOfOneRange) {
    const RangeCase cases[] = {
        {"RGB black to white",
         MakeRange(RGB, 3, kBlack, kWhite),
         {E(0, 0, 0), E(127, 127, 127), E(254, 254, 254)}},
        {"RGBSYM black to white",
         MakeRange(RGBSYM, 5, kBlack, kWhite),
         {E(0, 0, 0), E(127, 127, 127), E(254, 254, 254), E(127, 127, 127), E(0, 0, 0)}},
        {"RGBSYM even length repeats the end",
         MakeRange(RGBSYM, 4, kBlack, kWhite),
         {E(0, 0, 0), E(254, 254, 254), E(254, 254, 254), E(0, 0, 0)}},
        {"HIS length 1 towards green",
         MakeRange(HIS, 1, kOrange, kTeal, REDTOGREEN),
         {E(9, 119, 89)}},
        {"RGB length 1", MakeRange(RGB, 1, kOrange, kTeal), {E(9, 119, 89)}},
        {"HIS length 1 towards blue",
         MakeRange(HIS, 1, kOrange, kTeal, REDTOBLUE),
         {E(199, 99, 9)}},
        {"PURE length 1", MakeRange(PURE, 1, kOrange, kTeal), {E(199, 99, 9)}},
        {"PURE", MakeRange(PURE, 3, kOrange, kTeal), {E(199, 99, 9), E(199, 99, 9), E(199, 99, 9)}},
        {"style above 4 as PURE", MakeRange(9, 2, kOrange, kTeal), {E(199, 99, 9), E(199, 99, 9)}},
        {"RGBSYM length 2", MakeRange(RGBSYM, 2, kOrange, kTeal), {E(9, 119, 89), E(9, 119, 89)}},
        {"HISSYM length 2 towards green",
         MakeRange(HISSYM, 2, kOrange, kTeal, REDTOGREEN),
         {E(9, 119, 89), E(9, 119, 89)}},
        {"HISSYM length 2 towards blue",
         MakeRange(HISSYM, 2, kOrange, kTeal, REDTOBLUE),
         {E(199, 99, 9), E(199, 99, 9)}},
        {"components above 255 wrap",
         MakeRange(PURE, 1, ColorTriple{256, 512, 300}, kBlack),
         {E(255, 254, 42)}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CColorTable t;
        SetModel(t, {tc.range}, {});
        // A stored count of 0 differs from each expected size, so the return value has to come
        // from the range itself.
        t.SetNEntries(0);
        EXPECT_EQ(t.GenerateRange(0), tc.entries.size());
        EXPECT_EQ(Generated(t, 0, tc.entries.size()), tc.entries);
    }
}

// Red can turn to blue through green or through magenta. Towards green, some entry must have green
// strictly above both other components; towards blue, green stays 0 in all 25 entries.
TEST(GenerateRange, HisTurnsTheHueTheWayTheDirectionSays) {
    for (std::uint16_t dir : {REDTOGREEN, REDTOBLUE}) {
        SCOPED_TRACE(dir);
        CColorTable t;
        SetModel(t, {MakeRange(HIS, 25, kRed, kBlue, dir)}, {});
        t.GenerateAllRanges();
        bool greenLeads = false;
        bool anyGreen = false;
        for (const PaletteEntry& e : Generated(t, 0, 25)) {
            greenLeads = greenLeads || (e.green > e.red && e.green > e.blue);
            anyGreen = anyGreen || e.green != 0;
        }
        EXPECT_EQ(greenLeads, dir == REDTOGREEN);
        EXPECT_EQ(anyGreen, dir == REDTOGREEN) << "the way to blue is through magenta only";
        EXPECT_EQ(Generated(t, 0, 1)[0], E(254, 0, 0));
        EXPECT_EQ(Generated(t, 24, 1)[0], E(0, 0, 254));
    }
}

// Both end colours have green equal to blue, and the steps between must keep that. With length 9
// the turning point is entry 4, so entries 3 and 5 mirror each other.
TEST(GenerateRange, SameHueInterpolatesIntensityOnly) {
    CColorTable t;
    SetModel(t, {MakeRange(HISSYM, 9, ColorTriple{240, 0, 0}, ColorTriple{60, 30, 30})}, {});
    t.GenerateAllRanges();
    const auto entries = Generated(t, 0, 9);
    for (const PaletteEntry& e : entries) {
        EXPECT_EQ(e.green, e.blue);
        EXPECT_GE(e.red, e.green);
    }
    EXPECT_GT(entries[0].red, entries[2].red);
    EXPECT_EQ(entries[3], entries[5]);
}

TEST(GenerateRange, RegeneratingOneRangeLeavesTheOthers) {
    CColorTable t;
    SetModel(t,
             {MakeRange(RGB, 3, kBlack, kWhite), MakeRange(HIS, 4, kRed, kBlue),
              MakeRange(PURE, 2, kOrange, kTeal)},
             {});
    t.GenerateAllRanges();
    EXPECT_EQ(t.NEntries(), 9);
    // Twelve entries are taken although only nine are generated, so a write past the last range
    // would show as well.
    const auto before = Generated(t, 0, 12);
    t.Range(1).start = kTeal;
    // Range 1 holds entries 3 to 6, so the return value is 3 + 4 = 7, the entry after it.
    EXPECT_EQ(t.GenerateRange(1), 7);
    const auto after = Generated(t, 0, 12);
    EXPECT_EQ(std::vector(after.begin(), after.begin() + 3),
              std::vector(before.begin(), before.begin() + 3));
    EXPECT_EQ(std::vector(after.begin() + 7, after.end()),
              std::vector(before.begin() + 7, before.end()));
    EXPECT_NE(after[3], before[3]);
}

TEST(GenerateRange, RangesNotInUseOrEmptyWriteNothing) {
    CColorTable t;
    SetModel(t, {MakeRange(RGB, 3, kBlack, kWhite), MakeRange(RGB, 0, kRed, kBlue)}, {});
    // No sum of the lengths gives 77, which tells the return values apart: a range not in use
    // gives the stored count, the empty range 1 gives its own first entry, 3.
    t.SetNEntries(77);
    EXPECT_EQ(t.GenerateRange(2), 77);
    EXPECT_EQ(t.GenerateRange(-1), 77);
    EXPECT_EQ(t.GenerateRange(1), 3);
    EXPECT_EQ(*t.Entry(0), PaletteEntry{});
    EXPECT_EQ(*t.Entry(3), PaletteEntry{});  // not even the grey ramp
}

TEST(GenerateRange, StoredCountPastTheOnlyRangeGetsAGreyRamp) {
    CColorTable t;
    SetModel(t, {MakeRange(PURE, 3, kOrange, kOrange)}, {});
    // Ten stored less three generated leaves seven ramp steps of k * 255 / 7, cut to a whole
    // number: k = 3 gives 109.28 and so 109. The ramp does not count towards NEntries.
    t.SetNEntries(10);
    t.GenerateAllRanges();
    EXPECT_EQ(t.NEntries(), 3);
    const std::uint8_t grey[] = {0, 36, 72, 109, 145, 182, 218};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(*t.Entry(3 + k), E(grey[k], grey[k], grey[k])) << k;
    EXPECT_EQ(*t.Entry(10), PaletteEntry{});
}

TEST(GenerateRange, LongRangesAreGeneratedInFullWithinTheBuffer) {
    CColorTable t;
    SetModel(t, {MakeRange(RGB, 200, kBlack, kWhite), MakeRange(RGB, 100, kRed, kBlue)}, {});
    t.GenerateAllRanges();
    EXPECT_EQ(t.NEntries(), 300);
    EXPECT_EQ(*t.Entry(299), E(0, 0, 254));

    // Eight ranges of the largest length hold far more than the entry buffer: it fills up, no
    // further.
    std::vector<ColorRange> huge(8, MakeRange(RGBSYM, 32767, kBlack, kWhite));
    SetModel(t, huge, {MakeBand(0, {7, 6, 0})});
    Ready(t, 16384);
    EXPECT_EQ(t.NEntries(), CColorTable::kEntryCapacity);
    // Without the cap, range 7 would begin at entry 7 * 32767 = 229369.
    EXPECT_EQ(t.FirstEntry(7), CColorTable::kEntryCapacity);
}

TEST(ColorPaths, EndpointsAndSteps) {
    const ColorPoint a{{0.2, 0.4, 0.6}};
    const ColorPoint b{{0.6, 0.0, 0.2}};
    std::vector<ColorPoint> path(5);
    RgbPath(path, a, b);
    // The end points must match exactly, while the midpoint is calculated and gets a tolerance.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(path[0].c[k], a.c[k]);
        EXPECT_EQ(path[4].c[k], b.c[k]);
        EXPECT_NEAR(path[2].c[k], (a.c[k] + b.c[k]) / 2, 1e-12);
    }
    HisPath(path, a, b);
    EXPECT_EQ(path[0].c[0], a.c[0]);
    EXPECT_EQ(path[4].c[0], b.c[0]);
    // One point: the last colour, written second.
    std::vector<ColorPoint> one(1);
    HisPath(one, a, b);
    EXPECT_EQ(one[0].c[1], b.c[1]);
    RgbPath(one, a, b);
    EXPECT_EQ(one[0].c[1], b.c[1]);
    PurePath(path, a);
    EXPECT_EQ(path[3].c[2], a.c[2]);
}

}  // namespace
