/*
 * Tests the colour table's ranges and bands and the lookup built from them, which gives each
 * iteration count a cell. A test fills the slots with SetModel and in many cases runs Ready, which
 * purges, generates, sets the limit and builds, in that order; where a case depends on another
 * order, the steps are called one by one. EntryOfCell turns cells back into entry numbers, so the
 * same expectations serve both layouts. Further tests cover purging, band order, copying,
 * comparison and the caps on limits and counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "color/color_table.h"
#include "color_fixture.h"

namespace {

const ColorTriple kGrey{32, 32, 32};
const ColorTriple kWhite{255, 255, 255};
const ColorTriple kRed{255, 0, 0};
const ColorTriple kBlue{0, 0, 255};

// Range 0: entries 0..2, range 1: entries 3..4, no two alike and none black.
std::vector<ColorRange> TwoRanges() {
    // The first range starts at grey because a black entry in the four-byte layout would have the
    // same bytes as the zero cell, and EntryOfCell could not tell the two apart.
    return {MakeRange(RGB, 3, kGrey, kWhite), MakeRange(RGB, 2, kRed, kBlue)};
}

// Each TEST_P of this suite runs once per layout. The layout has to be passed on to the table's
// constructor through GetParam.
class BothLayouts : public ::testing::TestWithParam<LookupLayout> {};

INSTANTIATE_TEST_SUITE_P(Layouts, BothLayouts,
                         ::testing::Values(LookupLayout::kPaletteIndex, LookupLayout::kDirectColor),
                         [](const auto& p) {
                             // GoogleTest puts this text into the test's name, so it must be
                             // unique and hold only letters, digits and underscores.
                             return p.param == LookupLayout::kPaletteIndex ? "PaletteIndex"
                                                                           : "DirectColor";
                         });

struct BandCase {
    const char* name;
    ColorBand band;
    std::vector<int> entries;  // of counts 0, 1, 2, ...
};

// Concatenated, a band shows its ranges one after the other; alternating, it takes one entry from
// each in turn, and a shorter range starts over on its own. An offset is reduced by each range's
// length: 4 becomes 1 in range 0 with its three entries, giving 1, 2, 0, and 0 in range 1 with its
// two, giving 3, 4.
TEST_P(BothLayouts, OneBandColoursCountsAsItsListSays) {
    const BandCase cases[] = {
        {"concatenated", MakeBand(0, {0, 1}, 2), {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 1, 1}},
        {"alternating",
         MakeBand(0, {0, 1}, 2, 0, 1),
         {0, 0, 3, 3, 1, 1, 4, 4, 2, 2, 3, 3, 0, 0, 4, 4}},
        {"width 0 as 1", MakeBand(0, {0, 1}, 0), {0, 1, 2, 3, 4, 0, 1}},
        {"offset wraps per range", MakeBand(0, {0, 1}, 1, 4), {1, 2, 0, 3, 4, 1, 2}},
        {"repeated range", MakeBand(0, {1, 1, 0}), {3, 4, 3, 4, 0, 1, 2, 3}},
        {"alternate other than 1 concatenates", MakeBand(0, {0, 1}, 1, 0, 2), {0, 1, 2, 3, 4}},
        {"unknown ranges skipped", MakeBand(0, {7, 0, 2, 1}, 2), {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}},
        {"unknown ranges skipped, alternating",
         MakeBand(0, {0, 5, 1}, 1, 0, 1),
         {0, 3, 1, 4, 2, 3}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CColorTable t(CColorTable::kMaxIterations, GetParam());
        SetModel(t, TwoRanges(), {tc.band});
        // The limit of 40 lies beyond the longest expected list, 16 counts, so no case runs into
        // the zero cell.
        Ready(t, 40);
        EXPECT_EQ(t.NBands(), 1);
        EXPECT_EQ(EntriesOfCells(t, 0, tc.entries.size()), tc.entries);
        EXPECT_EQ(EntryOfCell(t, 40), -1);
    }
}

TEST_P(BothLayouts, CellAtLimitIsZeroAndEveryCountBelowHasItsOwn) {
    // The zero cell is checked byte by byte, so the test needs the width of a cell in the layout
    // at hand.
    const std::size_t cellBytes = GetParam() == LookupLayout::kPaletteIndex ? 1 : 4;
    for (std::uint16_t niter : {1, 2, 500, 16384}) {
        SCOPED_TRACE(niter);
        CColorTable t(CColorTable::kMaxIterations, GetParam());
        SetModel(t, TwoRanges(), {MakeBand(0, {0, 1})});
        Ready(t, 20000);  // leaves colours in the cells past the limit used next
        Ready(t, niter);
        const auto lookup = t.Lookup();
        for (std::size_t b = 0; b < cellBytes; ++b)
            EXPECT_EQ(lookup[niter * cellBytes + b], 0);
        // Three entries of range 0 and two of range 1 repeat every five counts, so count c shows
        // entry c % 5.
        const std::vector<int> cycle = {0, 1, 2, 3, 4};
        for (std::size_t c = 0; c < niter; ++c)
            ASSERT_EQ(EntryOfCell(t, c), cycle[c % 5]) << c;
    }
}

// Each band begins its list anew at its own start: the band at 9 shows entry 0 first, whatever the
// count was in the band before.
TEST_P(BothLayouts, BandsCoverTheirCountsInStartOrder) {
    CColorTable t(CColorTable::kMaxIterations, GetParam());
    // Stored out of order; slot 0's own start is ignored.
    SetModel(t, TwoRanges(),
             {MakeBand(6, {1}), MakeBand(9, {0}), MakeBand(3, {0}), MakeBand(6, {1})});
    Ready(t, 12);
    EXPECT_EQ(t.NBands(), 4);
    EXPECT_EQ(t.Band(0).start, 0);
    // 0..5: range 0 from slot sorted first (start 3 became 0); the two bands at 6: the first
    // colours nothing, the second 6..8; 9..11: range 0 again.
    EXPECT_EQ(EntriesOfCells(t, 0, 13), (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4, 3, 0, 1, 2, -1}));
}

TEST_P(BothLayouts, FreeSlotPatternColoursTheCountBelowTheLimit) {
    CColorTable t(CColorTable::kMaxIterations, GetParam());
    // Range 1 empties and takes band 1 with it; the slot that falls free starts at 9 and names
    // range 0.
    SetModel(t, {MakeRange(RGB, 3, kGrey, kWhite), MakeRange(RGB, 0, kRed, kBlue)},
             {MakeBand(0, {0}), MakeBand(5, {1})});
    // The limit is set before the purge, unlike in Ready, because the slot that falls free takes
    // its start from the stored limit: 10 - 1 = 9.
    t.SetIterations(10);
    t.PurgeEmptyRanges();
    EXPECT_EQ(t.NBands(), 1);
    EXPECT_EQ(t.Band(1), MakeBand(9, {0}));
    t.GenerateAllRanges();
    t.BuildLookup();
    // The purge left one band, but the free slot starts at 9, below the limit of 10, so
    // BuildLookup counts it as a second one.
    EXPECT_EQ(t.NBands(), 2);
    EXPECT_EQ(EntriesOfCells(t, 0, 11), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, -1}));
}

TEST_P(BothLayouts, BandWithoutUsableRangeStopsTheFill) {
    // Either the list is empty or it names only ranges 2 and 9, which are not in use.
    for (auto list : {std::vector<std::uint16_t>{}, std::vector<std::uint16_t>{2, 9}}) {
        CColorTable t(CColorTable::kMaxIterations, GetParam());
        // Fills the lookup with range 1 first, so that cells left alone later still show entries 3
        // and 4.
        SetModel(t, TwoRanges(), {MakeBand(0, {1})});
        Ready(t, 8);
        ColorBand stop = MakeBand(4, {});
        // The list is a vector, which MakeBand does not take, so the count and the entries are put
        // in by hand.
        stop.nranges = static_cast<std::int16_t>(list.size());
        std::copy(list.begin(), list.end(), stop.ranges.begin());
        SetModel(t, TwoRanges(), {MakeBand(0, {0}), stop, MakeBand(6, {0})});
        // The purge is left out here, so BuildLookup itself meets the band without a usable range.
        // It stops there, and the band at 6 is not reached.
        t.GenerateAllRanges();
        t.BuildLookup();
        EXPECT_EQ(t.NBands(), 1);
        // 4..7 keep the earlier lookup.
        EXPECT_EQ(EntriesOfCells(t, 0, 9), (std::vector<int>{0, 1, 2, 0, 3, 4, 3, 4, -1}));
    }
}

TEST(ColorTableLookup, NoUsableRangeAtAllBuildsNoBand) {
    CColorTable t;
    // A length of 0 and a negative one both count as empty, so the purge takes both ranges and
    // leaves the bands nothing to show.
    SetModel(t, {MakeRange(RGB, 0, kGrey, kWhite), MakeRange(RGB, -3, kRed, kBlue)},
             {MakeBand(0, {0}), MakeBand(10, {1})});
    Ready(t, 100);
    EXPECT_EQ(t.NRanges(), 0);
    EXPECT_EQ(t.NBands(), 0);
    EXPECT_EQ(t.Lookup()[100], 0);
}

TEST(ColorTableLookup, PaletteIndexNeverPassesTheLastRealisedEntry) {
    CColorTable t(CColorTable::kMaxIterations, LookupLayout::kPaletteIndex);
    SetModel(t, {MakeRange(RGB, 200, kGrey, kWhite), MakeRange(RGB, 100, kRed, kBlue)},
             {MakeBand(0, {0, 1})});
    Ready(t, 300);
    EXPECT_EQ(t.NEntries(), 300);
    EXPECT_EQ(t.Lookup()[235], 10 + 235);
    // Entry 236 would need cell value 246. Entries past 235 all share 245, the last index of the
    // realised palette, up to the end at count 299.
    EXPECT_EQ(t.Lookup()[236], 245);
    EXPECT_EQ(t.Lookup()[299], 245);
}

TEST(ColorTableLookup, DirectColourShowsEntriesPastThePalette) {
    CColorTable t(CColorTable::kMaxIterations, LookupLayout::kDirectColor);
    SetModel(t, {MakeRange(RGB, 200, kGrey, kWhite), MakeRange(RGB, 100, kRed, kBlue)},
             {MakeBand(0, {0, 1})});
    Ready(t, 300);
    const PaletteEntry& last = *t.Entry(299);
    // A cell is four bytes in the order blue, green, red, zero, so the cell of count 299 begins at
    // byte 1196.
    const std::uint8_t* cell = &t.Lookup()[4 * 299];
    EXPECT_EQ(cell[0], last.blue);
    EXPECT_EQ(cell[1], last.green);
    EXPECT_EQ(cell[2], last.red);
    EXPECT_EQ(cell[3], 0);
}

TEST_P(BothLayouts, BandsRunningPastTheBufferStopAtItsLastCell) {
    CColorTable t(CColorTable::kMaxIterations, GetParam());
    // Band 0 runs up to the next start, 65535: past the four-byte layout's last cell (32767).
    SetModel(t, TwoRanges(),
             {MakeBand(0, {1}), MakeBand(65535, {0}), MakeBand(65535, {0}), MakeBand(65535, {0})});
    Ready(t, 100);
    // The limit is 100, so the bands at 65535 do not count as used, yet the start of the next one
    // still sets how far band 0 runs.
    EXPECT_EQ(t.NBands(), 1);
    const std::size_t last = t.LookupCells() - 1;
    EXPECT_EQ(t.CellOf(65535), std::min<std::size_t>(65535, last));
    // Cell 100 lies in the middle of that run and must be zero all the same.
    EXPECT_EQ(EntryOfCell(t, 100), -1);
    // The run ends at count 65534 or at the buffer's last cell, whichever comes first. Range 1 has
    // two entries, so even counts show entry 3 and odd ones entry 4.
    const std::size_t lastFilled = std::min<std::size_t>(last, 65534);
    EXPECT_EQ(EntryOfCell(t, lastFilled), lastFilled % 2 == 0 ? 3 : 4);
}

// --- Purge --------------------------------------------------------------------------------------

struct PurgeCase {
    const char* name;
    std::vector<std::int16_t> lengths;
    std::vector<std::vector<std::uint16_t>> lists;  // one band each
    int nranges;
    std::vector<std::vector<std::uint16_t>> expectLists;  // the bands left, in slot order
};

// Entries naming an empty range leave the list, and higher numbers drop by one for each empty
// range below them. With lengths 3, 0, -1, 2 the list {3, 2, 1, 0} loses 2 and 1, and 3 becomes 1,
// which gives {1, 0}. A band whose list runs empty is removed and later bands move up.
TEST(ColorTablePurge, RemovesEmptyRangesAndRenumbersBandLists) {
    const PurgeCase cases[] = {
        {"range 0 of 0 1 2", {0, 2, 2}, {{0, 1, 2}}, 2, {{0, 1}}},
        {"two empty in a row", {3, 0, -1, 2}, {{3, 2, 1, 0}}, 2, {{1, 0}}},
        {"repeated index", {2, 0, 2}, {{1, 2, 1, 0, 1}}, 2, {{1, 0}}},
        {"last range", {2, 2, 0}, {{2, 0, 1, 2}}, 2, {{0, 1}}},
        {"none empty", {1, 1}, {{1, 0}, {0}}, 2, {{1, 0}, {0}}},
        {"band emptied in the middle", {2, 0, 2}, {{0}, {1}, {1, 1}, {2}}, 2, {{0}, {1}}},
        {"all empty", {0, 0}, {{0}, {1, 0}}, 0, {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CColorTable t;
        // Must come before the purge, which uses the stored limit for the slots that fall free:
        // 500 gives a start of 499.
        t.SetIterations(500);
        std::vector<ColorRange> ranges;
        for (auto len : tc.lengths)
            ranges.push_back(MakeRange(RGB, len, kGrey, kWhite));
        std::vector<ColorBand> bands;
        for (const auto& l : tc.lists) {
            // Width 3 and offset 2 differ from MakeBand's defaults, so a band that survives can be
            // told from a free slot.
            ColorBand b = MakeBand(static_cast<std::uint16_t>(10 * bands.size()), {}, 3, 2);
            b.nranges = static_cast<std::int16_t>(l.size());
            std::copy(l.begin(), l.end(), b.ranges.begin());
            bands.push_back(b);
        }
        SetModel(t, ranges, bands);
        t.PurgeEmptyRanges();
        EXPECT_EQ(t.NRanges(), tc.nranges);
        for (int i = 0; i < tc.nranges; ++i)
            EXPECT_GT(t.Range(i).length, 0);
        // ASSERT ends the test on a mismatch, which keeps the loop below from indexing past
        // expectLists.
        ASSERT_EQ(t.NBands(), static_cast<int>(tc.expectLists.size()));
        for (int j = 0; j < t.NBands(); ++j) {
            const ColorBand& b = t.Band(j);
            EXPECT_EQ(std::vector<std::uint16_t>(b.ranges.begin(), b.ranges.begin() + b.nranges),
                      tc.expectLists[j]);
            // The width shows that the rest of the band moved along with its list.
            EXPECT_EQ(b.width, 3);
        }
        // Slots that fell free get the free-slot pattern for the stored limit.
        for (int j = t.NBands(); j < static_cast<int>(tc.lists.size()); ++j)
            EXPECT_EQ(t.Band(j), MakeBand(499, {0}));
    }
}

TEST(ColorTablePurge, KeepsTheVacatedRangeSlotAndOrder) {
    CColorTable t;
    const std::vector<ColorRange> ranges = {MakeRange(RGB, 0, kGrey, kWhite),
                                            MakeRange(HIS, 4, kRed, kBlue),
                                            MakeRange(PURE, 5, kBlue, kRed)};
    SetModel(t, ranges, {});
    // Ranges 1 and 2 move down one slot each and keep their order. Slot 2 is no longer in use but
    // keeps its old content, so code must go by the count and not by what a slot holds.
    t.PurgeEmptyRanges();
    EXPECT_EQ(t.Range(0), ranges[1]);
    EXPECT_EQ(t.Range(1), ranges[2]);
    EXPECT_EQ(t.Range(2), ranges[2]);  // not cleared
}

TEST(ColorTablePurge, StoredCountsOutsideTheSlotsAreTakenIntoThem) {
    CColorTable t;
    ColorBand longList = MakeBand(0, {1, 0, 1, 0, 1, 0, 1, 0});
    // The list has eight places, so a count of 500 is taken as 8 and a negative one as an empty
    // list.
    longList.nranges = 500;
    ColorBand negative = MakeBand(5, {0});
    negative.nranges = -3;
    SetModel(t, TwoRanges(), {longList, negative});
    t.SetNRanges(300);
    t.SetNBands(1000);
    Ready(t, 10);  // the range slots past 2 are zeroed: empty, purged
    EXPECT_EQ(t.NRanges(), 2);
    // The second band has no list entries left to show, so only the first one remains.
    EXPECT_EQ(t.NBands(), 1);
    EXPECT_EQ(t.Band(0).nranges, 8);
    EXPECT_EQ(EntriesOfCells(t, 0, 6), (std::vector<int>{3, 4, 0, 1, 2, 3}));
    // A negative range count is taken as none in use, even though the slots still hold ranges.
    t.SetNRanges(-1);
    t.PurgeEmptyRanges();
    EXPECT_EQ(t.NRanges(), 0);
}

// --- Bands, copies, comparison ---------------------------------------------------------------

TEST(ColorTableBands, SortPutsSlotZeroAtZeroWhateverIsInUse) {
    // Slot 0 must start at 0 even when no band is in use.
    for (std::int16_t nbands : {0, 1, 3}) {
        SCOPED_TRACE(nbands);
        CColorTable t;
        SetModel(t, TwoRanges(), {MakeBand(70, {0}), MakeBand(50, {0}), MakeBand(60, {1})});
        t.SetNBands(nbands);
        t.SortBands();
        EXPECT_EQ(t.Band(0).start, 0);
    }
    // With all three in use the others follow in order.
    CColorTable t;
    SetModel(t, TwoRanges(), {MakeBand(70, {0}), MakeBand(50, {0}), MakeBand(60, {1})});
    t.SetNBands(3);
    t.SortBands();
    // The band at 50 sorted to the front and only then had its start replaced by 0. Clearing slot
    // 0 before sorting would have left 50 here.
    EXPECT_EQ(t.Band(1).start, 60);
    EXPECT_EQ(t.Band(2).start, 70);
}

TEST(ColorTableCopy, CopyComparesEqualAndCarriesLookupAndEntries) {
    CColorTable source(CColorTable::kMaxIterations, LookupLayout::kDirectColor);
    SetModel(source, TwoRanges(), {MakeBand(0, {0, 1}, 2), MakeBand(7, {1})});
    // With the limit at 16384 the lookup has 16385 cells to carry over, the zero cell at the limit
    // included.
    Ready(source, 16384);
    CColorTable copy;  // in the one-byte layout: the cells come in the source's
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.IsEqual(source));
    EXPECT_EQ(copy.Layout(), LookupLayout::kDirectColor);
    EXPECT_EQ(copy.NEntries(), 5);
    EXPECT_TRUE(std::equal(source.Lookup().begin(), source.Lookup().begin() + 4 * 16385,
                           copy.Lookup().begin()));
    EXPECT_TRUE(
        std::equal(source.Entries().begin(), source.Entries().begin() + 5, copy.Entries().begin()));
}

TEST(ColorTableCopy, EqualityLooksAtTheModelOnly) {
    CColorTable a;
    SetModel(a, TwoRanges(), {MakeBand(0, {0, 1}), MakeBand(7, {1})});
    Ready(a, 100);
    struct Edit {
        const char* name;
        void (*apply)(CColorTable&);
        bool equal;
    };
    // Two fields do not count: the number of entries, and list entries past nranges, as band 1
    // uses one and the edit touches ranges[5]. Slots not in use do count, so two tables that
    // display alike can still compare unequal.
    const Edit edits[] = {
        {"entry count", [](CColorTable& t) { t.SetNEntries(99); }, true},
        {"list past nranges", [](CColorTable& t) { t.Band(1).ranges[5] = 3; }, true},
        {"range colour", [](CColorTable& t) { t.Range(1).end.green = 1; }, false},
        {"unused range slot", [](CColorTable& t) { t.Range(7).style = 3; }, false},
        {"band offset", [](CColorTable& t) { t.Band(3).offset = 1; }, false},
        {"band list", [](CColorTable& t) { t.Band(0).ranges[1] = 0; }, false},
        {"limit", [](CColorTable& t) { t.SetIterations(101); }, false},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        CColorTable c;
        c.CopyFrom(a);
        e.apply(c);
        EXPECT_EQ(c.IsEqual(a), e.equal);
        // Comparing both ways round shows that the result does not depend on which table is asked.
        EXPECT_EQ(a.IsEqual(c), e.equal);
    }
}

TEST(ColorTableAccess, ConstructorCapsTheLimitAndAppendStopsAtEight) {
    EXPECT_EQ(CColorTable(40000).NIter(), 16384);
    EXPECT_EQ(CColorTable(300).NIter(), 300);
    CColorTable t;
    // Ten calls for eight slots: the last two must leave the count alone.
    for (int i = 0; i < 10; ++i)
        t.AppendRange();
    EXPECT_EQ(t.NRanges(), 8);
}

TEST(ColorTableAccess, FirstEntryCountsOnlyRangesInUse) {
    CColorTable t;
    SetModel(t,
             {MakeRange(RGB, 3, kGrey, kWhite), MakeRange(RGB, -4, kGrey, kWhite),
              MakeRange(RGB, 5, kGrey, kWhite), MakeRange(RGB, 7, kGrey, kWhite)},
             {});
    // Takes range 3 out of use, so its seven entries must not be counted.
    t.SetNRanges(3);
    EXPECT_EQ(t.FirstEntry(0), 0);
    EXPECT_EQ(t.FirstEntry(2), 3);  // a negative length generates nothing and counts nothing
    // 3 + 0 + 5 = 8, and asking for a later range gives the same end.
    EXPECT_EQ(t.FirstEntry(3), 8);
    EXPECT_EQ(t.FirstEntry(4), 8);
}

}  // namespace
