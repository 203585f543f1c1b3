/*
 * Checks the simulated palette display: how a LogicalPalette reaches the system palette, when
 * changes become visible, and how the display kind is chosen. Entries set in a logical palette
 * stay there until RealizePalette copies them to the screen's slots; Animate is the short cut for
 * reserved entries of the realised palette. Twenty slots, ten at each end, keep fixed colours, so
 * entry e appears at slot 10 + e. Display kind and system palette are shared by the whole process,
 * hence the resets.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>

#include "platform/gui/display.h"
#include "platform/gui/palette.h"
#include "platform/profile.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

class PaletteTest : public ::testing::Test {
  protected:
    // Starts each palette test from the fixed colours, whatever the previous test realised.
    void SetUp() override {
        SetDisplayKind(DisplayKind::palette);
        ResetSystemPalette();
    }
};

// A palette whose entry e is (e, 255 - e, e / 2), reserved.
void FillRamp(LogicalPalette& p) {
    // The red value equals the entry number, so a slot's red tells which entry it came from. The
    // entries are reserved because Animate leaves others alone.
    for (int e = 0; e < p.Size(); ++e) {
        PaletteEntry pe{static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(255 - e),
                        static_cast<std::uint8_t>(e / 2), kPcReserved};
        p.SetEntries(e, std::span(&pe, 1));
    }
}

TEST_F(PaletteTest, StaticColoursSitAtBothEnds) {
    struct Case {
        int index;
        PaletteEntry rgb;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},         {1, {128, 0, 0, 0}},       {7, {192, 192, 192, 0}},
        {8, {192, 220, 192, 0}},   {9, {166, 202, 240, 0}},   {246, {255, 251, 240, 0}},
        {247, {160, 160, 164, 0}}, {248, {128, 128, 128, 0}}, {249, {255, 0, 0, 0}},
        {252, {0, 0, 255, 0}},     {255, {255, 255, 255, 0}},
    };
    // A full palette of 256 entries is realised first, to show that even this does not overwrite
    // the fixed slots.
    LogicalPalette p(256);
    FillRamp(p);
    RealizePalette(p);
    for (const Case& c : cases) {
        PaletteEntry e = SystemPaletteEntry(c.index);
        EXPECT_EQ(e.red, c.rgb.red) << c.index;
        EXPECT_EQ(e.green, c.rgb.green) << c.index;
        EXPECT_EQ(e.blue, c.rgb.blue) << c.index;
    }
}

TEST_F(PaletteTest, RealisesEntryEAtTenPlusE) {
    LogicalPalette p(256);
    FillRamp(p);
    // 256 slots less the 20 fixed ones leave 236. Entry 0 goes to slot 10 and entry 235 to slot
    // 245.
    EXPECT_EQ(RealizePalette(p), 236);
    for (int e = 0; e < 236; ++e) {
        PaletteEntry s = SystemPaletteEntry(10 + e);
        ASSERT_EQ(s.red, e);
        ASSERT_EQ(s.green, 255 - e);
    }
    // Entries past 235 of a 256-entry palette have nowhere to go.
    EXPECT_EQ(SystemPaletteEntry(246).red, 255);
    // Slot 246 still has its fixed colour {255, 251, 240}; entry 236 would have put 236 in red and
    // 118 in blue.
    EXPECT_EQ(SystemPaletteEntry(246).blue, 240);
}

TEST_F(PaletteTest, SettingEntriesShowsOnlyAfterRealising) {
    LogicalPalette p(236);
    FillRamp(p);
    RealizePalette(p);
    PaletteEntry red{255, 0, 0, kPcReserved};
    p.SetEntries(5, std::span(&red, 1));
    // Entry 5 belongs to slot 15, which still shows the red of the ramp until the palette is
    // realised again.
    EXPECT_EQ(SystemPaletteEntry(15).red, 5);
    RealizePalette(p);
    EXPECT_EQ(SystemPaletteEntry(15).red, 255);
}

TEST_F(PaletteTest, AnimateChangesReservedEntriesOfTheRealisedPaletteAtOnce) {
    LogicalPalette p(236);
    FillRamp(p);
    PaletteEntry plain{1, 2, 3, 0};
    // Entry 3 loses the reserved flag and sits in the middle of the range animated below, so it
    // has to be skipped while its neighbours change.
    p.SetEntries(3, std::span(&plain, 1));
    RealizePalette(p);
    int calls = 0;
    // Added after RealizePalette, so that the count covers the animation alone.
    int id = AddPaletteListener([&] { ++calls; });

    std::vector<PaletteEntry> grey(6, PaletteEntry{50, 60, 70, kPcReserved});
    // Six entries change in one call, and the listener is told once, not once per entry.
    EXPECT_TRUE(p.Animate(0, grey));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SystemPaletteEntry(10).red, 50);
    EXPECT_EQ(SystemPaletteEntry(15).blue, 70);
    // Not reserved: neither the logical entry nor the screen changes.
    EXPECT_EQ(p.Entries()[3], plain);
    EXPECT_EQ(SystemPaletteEntry(13).red, 1);

    // A palette that is not realised changes, the screen does not.
    LogicalPalette other(236);
    FillRamp(other);
    other.Animate(0, grey);
    EXPECT_EQ(other.Entries()[0].red, 50);
    EXPECT_EQ(calls, 1);
    // The listener refers to a local variable and must be removed before the test returns.
    RemovePaletteListener(id);
}

TEST_F(PaletteTest, ResizeKeepsEntriesAndTheScreenUntilRealised) {
    LogicalPalette p(256);
    FillRamp(p);
    RealizePalette(p);
    ASSERT_TRUE(p.Resize(20));
    EXPECT_EQ(p.Size(), 20);
    // Slot 100 still shows entry 90 although the palette now has just 20 entries; the screen is
    // not touched by a resize.
    EXPECT_EQ(SystemPaletteEntry(100).red, 90);
    ASSERT_TRUE(p.Resize(236));
    EXPECT_EQ(p.Entries()[19].red, 19);
    // Growing again does not bring back what was cut off: entries from 20 on are zero.
    EXPECT_EQ(p.Entries()[20], PaletteEntry{});
    EXPECT_FALSE(p.Resize(0));
    PaletteEntry out[4];
    // Entries 234 and 235 are the last two of 236, so 2 are copied although there is room for 4. A
    // start past the end copies none.
    EXPECT_EQ(p.GetEntries(234, out), 2);
    EXPECT_EQ(p.GetEntries(236, out), 0);
}

TEST_F(PaletteTest, SystemColoursAreStaticEntriesOnThePaletteDisplay) {
    // White, black and the light grey of slot 7 are matched exactly. The last check uses a colour
    // that is not in the table and gets the bright red at 249.
    EXPECT_EQ(ColorToIndex(SysColor(SysColorId::window)), 255);
    EXPECT_EQ(ColorToIndex(SysColor(SysColorId::windowText)), 0);
    EXPECT_EQ(ColorToIndex(SysColor(SysColorId::scrollBar)), 7);
    EXPECT_EQ(NearestStaticIndex(250, 10, 10), 249);
}

TEST(DisplayTest, KindsReportTheirCapabilities) {
    struct Case {
        const char* name;
        int version;
        bool palette;
        int size;
    };
    // Names are read without regard to case. A size of 256 does not imply a palette: direct256
    // reports that size with rasterPalette false.
    const Case cases[] = {
        {"palette", 0x30A, true, 256},    {"DIRECT", 0x30A, false, 0},
        {"palette16", 0x30A, true, 16},   {"olddriver", 0x200, true, 256},
        {"direct256", 0x30A, false, 256},
    };
    for (const Case& c : cases) {
        auto kind = ParseDisplayKind(c.name);
        ASSERT_TRUE(kind) << c.name;
        SetDisplayKind(*kind);
        DeviceCaps caps = GetDeviceCaps();
        EXPECT_EQ(caps.driverVersion, c.version) << c.name;
        EXPECT_EQ(caps.rasterPalette, c.palette) << c.name;
        EXPECT_EQ(caps.sizePalette, c.size) << c.name;
    }
    EXPECT_FALSE(ParseDisplayKind("vga"));
    // This test does not use the fixture, so it puts the palette display back itself.
    SetDisplayKind(DisplayKind::palette);
}

TEST(DisplayTest, EnvironmentChoosesTheKindAndPaletteIsTheDefault) {
    const testing_support::TempDir tmp;
    // The kind is remembered once chosen, so it has to be forgotten before each new setting. The
    // variable is set after this call and still counts, which shows that it is read on the next
    // query.
    ResetDisplayKind();
    setenv("ZELTO_DISPLAY", "direct", 1);
    EXPECT_EQ(CurrentDisplayKind(), DisplayKind::direct);
    ResetDisplayKind();
    setenv("ZELTO_DISPLAY", "bogus", 1);
    EXPECT_EQ(CurrentDisplayKind(), DisplayKind::palette);
    // Must go before the profile is tried, because the variable is asked first. The unknown value
    // above gave the palette display.
    unsetenv("ZELTO_DISPLAY");

    // Without the variable the profile decides.
    ASSERT_TRUE(WritePrivateProfileString("Display", "type", "direct", "zelto.ini"));
    ResetDisplayKind();
    EXPECT_EQ(CurrentDisplayKind(), DisplayKind::direct);
    SetDisplayKind(DisplayKind::palette);
}

}  // namespace
}  // namespace platform
