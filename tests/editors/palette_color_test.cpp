// The Palette Color Editor: opening, the RGB and HIS forms following each other, the scroll bars,
// the live preview into the range and the palette, the swatch.
#include <QScrollBar>

#include "editors/palette_color_dlg.h"
#include "editors_fixture.h"

using namespace editors_testing;
using platform::DialogScript;

namespace {

// Both editors are modal, so a test queues its scripts first and the checks inside them run while
// the command is still being handled. Values read there go into locals of the test and are
// compared once the dialogs have closed.
class PaletteColorTest : public EditorsTest {
  protected:
    // Runs the Palette Color Editor on range r's start (or end) colour from the Color Editor,
    // then `after` in the Color Editor, then cancels that.
    void EditColor(
        int r, bool start, DialogScript editor,
        std::function<void(platform::Dialog&)> after = [](platform::Dialog&) {}) {
        // Answers are used up in the order they are queued. This one goes to the Color Editor that
        // the command opens; its first press opens the Palette Color Editor, which takes the
        // second script. Only when that has closed does this script go on to `after` and then to
        // its own Cancel, so `after` sees what the inner dialog left behind.
        driver.AnswerDialog(DialogScript()
                                .Press(start ? kRangeRows[r].start : kRangeRows[r].end)
                                .Inspect(std::move(after))
                                .Press(platform::kIdCancel));
        driver.AnswerDialog(std::move(editor));
        Command(IDM_EDITCOLORS);
        // A failed ASSERT leaves this helper only, and the calling test goes on to its own checks.
        ASSERT_EQ(driver.Unanswered(), 0);
    }
    // The texts are returned as they stand, not as numbers, so a stray blank or leading zero in a
    // field makes a comparison fail.
    std::vector<std::string> Fields(platform::Dialog& d, const std::array<int, 3>& ids) {
        return {d.GetItemText(ids[0]), d.GetItemText(ids[1]), d.GetItemText(ids[2])};
    }
    // Reads the colour table of the window, not the dialog, so comparing it with Fields shows
    // whether the stored colour and the displayed one agree. The numbers are not clamped: a stored
    // red of 300 comes back as "300".
    std::vector<std::string> Start0() {
        const ColorTriple& c = win->Colors().colortable.Range(0).start;
        return {std::to_string(c.red), std::to_string(c.green), std::to_string(c.blue)};
    }
    // The cast gives null for a widget that is not a QScrollBar and the callers use the result at
    // once, so the id must be one of the bars.
    static QScrollBar* Bar(platform::Dialog& d, int id) {
        return qobject_cast<QScrollBar*>(d.ItemWidget(id));
    }
};

}  // namespace

TEST_F(PaletteColorTest, OpensOnTheColourClampedToItsScale) {
    // The two odd values test the two ends of the clamp. Red 300 shows as 255. Blue 65531 is -5
    // when taken as a signed 16-bit number and shows as 0; taken as unsigned it would show as 255.
    OpenMain(Table({RangeSpec{HIS, 10, {300, 0, 65531}, {0, 0, 255}}}, {{}}));
    std::vector<std::string> rgb, his;
    std::vector<long> arrows;
    EditColor(0, true, DialogScript().Inspect([&](platform::Dialog& d) {
        rgb = Fields(d, kRgbEdits);
        his = Fields(d, kHisEdits);
        for (int id : kRgbArrows)
            arrows.push_back(d.SendItemMessage(id, 0x0406, 0, 0));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::to_string(d.GetScrollPos(kHisBars[i])), his[i]);
    }));
    EXPECT_EQ(rgb, (std::vector<std::string>{"255", "0", "0"}));
    EXPECT_EQ(arrows, (std::vector<long>{255, 0, 0}));
    EXPECT_EQ(his[0], "0") << "red";
    // Opening alone writes nothing back.
    EXPECT_EQ(win->Colors().colortable.Range(0).start.red, 300);
}

TEST_F(PaletteColorTest, DraggingTheHueThumbUpdatesEverythingAndTheReleaseNothingMore) {
    OpenMain(ColorFile(100));
    // Taken before the editor opens, to be compared with the screen while the thumb is still held.
    const auto shown = Shown();
    std::vector<std::string> before, tracked, released, stored;
    std::vector<long> arrows;
    std::string hue;
    std::uint64_t generation = 0, afterRelease = 0;
    bool paletteChanged = false;
    EditColor(0, true, DialogScript().Inspect([&](platform::Dialog& d) {
        before = Fields(d, kRgbEdits);
        QScrollBar* bar = Bar(d, kHisBars[0]);
        const std::uint64_t start = platform::SystemPaletteGeneration();
        // The slider has to be down before it moves: Qt emits sliderMoved only in that state, and
        // the move would otherwise not count as a drag.
        bar->setSliderDown(true);
        bar->setSliderPosition(100);
        tracked = Fields(d, kRgbEdits);
        hue = d.GetItemText(kHisEdits[0]);
        for (int id : kRgbArrows)
            arrows.push_back(d.SendItemMessage(id, 0x0406, 0, 0));
        stored = Start0();
        // A new generation alone would not prove that the new colours reach the screen, so the
        // pixels are compared as well.
        paletteChanged = platform::SystemPaletteGeneration() != start && Shown() != shown;
        // Read again after the drag has done its work, as the base for the release: anything the
        // release adds to the palette makes afterRelease differ from it.
        generation = platform::SystemPaletteGeneration();
        bar->setSliderDown(false);
        released = Fields(d, kRgbEdits);
        afterRelease = platform::SystemPaletteGeneration();
        EXPECT_EQ(d.GetScrollPos(kHisBars[0]), 100);
        EXPECT_EQ(Start0(), stored);
    }));
    EXPECT_EQ(hue, "100");
    EXPECT_NE(tracked, before);
    EXPECT_EQ(stored, tracked) << "the range holds what the fields show";
    EXPECT_EQ(arrows, (std::vector<long>{std::stol(tracked[0]), std::stol(tracked[1]),
                                         std::stol(tracked[2])}));
    EXPECT_TRUE(paletteChanged);
    EXPECT_EQ(released, tracked);
    EXPECT_EQ(afterRelease, generation);
}

// A page is 25 and a line is 1, and the result is held within 0 to 255: 10 less a page would be
// -15 and gives 0, 240 plus a page would be 265 and gives 255. Steps at either end leave the value
// where it is.
TEST_F(PaletteColorTest, ScrollBarCodesMoveWithinZeroTo255) {
    OpenMain();
    using A = QAbstractSlider::SliderAction;
    struct Case {
        int from;
        A action;
        int to;
    } cases[] = {
        {100, A::SliderPageStepSub, 75}, {100, A::SliderPageStepAdd, 125},
        {10, A::SliderPageStepSub, 0},   {240, A::SliderPageStepAdd, 255},
        {0, A::SliderSingleStepSub, 0},  {255, A::SliderSingleStepAdd, 255},
        {7, A::SliderSingleStepAdd, 8},  {100, A::SliderToMinimum, 0},
        {100, A::SliderToMaximum, 255},
    };
    // The nine cases run on each of the three bars in one dialog. Wrong results are gathered by
    // bar, start value and action, so one failure does not hide the rest.
    std::vector<std::string> failures;
    EditColor(0, true, DialogScript().Inspect([&](platform::Dialog& d) {
        for (int bar = 0; bar < 3; ++bar) {
            for (const auto& c : cases) {
                // Setting the text has to move the bar too, or the action would start from the
                // result of the case before: the second case starts at 100, while the first left
                // the bar at 75.
                d.SetItemText(kHisEdits[bar], std::to_string(c.from));
                Bar(d, kHisBars[bar])->triggerAction(c.action);
                if (d.GetScrollPos(kHisBars[bar]) != c.to ||
                    d.GetItemText(kHisEdits[bar]) != std::to_string(c.to))
                    failures.push_back(std::to_string(bar) + ": " + std::to_string(c.from) +
                                       " action " + std::to_string(int(c.action)));
            }
        }
    }));
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST_F(PaletteColorTest, TypedValuesGoIntoTheRangeUncheckedAndANonNumberIsRefused) {
    OpenMain();
    std::vector<std::string> his, afterEmpty, afterCancel;
    const std::vector<std::string> original = Start0();
    const auto palette = platform::SystemPaletteGeneration();
    int focus = 0;
    // "3" is set and "00" is typed behind it, which makes 300. The range takes that at once,
    // though opening the editor on such a value would show 255. The empty green field then brings
    // the message and leaves the range at its last good value. afterCancel is read before the
    // Color Editor's own Cancel, so the restoring is the work of the inner dialog.
    EditColor(0, true,
              DialogScript()
                  .SetText(316, "3")
                  .Type(316, "00")
                  .Inspect([&](platform::Dialog& d) {
                      his = Fields(d, kHisEdits);
                      EXPECT_EQ(Start0(), (std::vector<std::string>{"300", "0", "0"}));
                  })
                  .SetText(337, "")
                  .Inspect([&](platform::Dialog& d) {
                      focus = d.FocusId();
                      afterEmpty = Start0();
                  })
                  .Press(platform::kIdCancel),
              [&](platform::Dialog&) { afterCancel = Start0(); });
    // Cancel in the editor puts the colour back, on the screen too.
    EXPECT_EQ(afterCancel, original);
    // If the file already held 300, 0, 0, the check that Cancel restores the colour would pass
    // without any restoring.
    EXPECT_NE(original, (std::vector<std::string>{"300", "0", "0"}));
    EXPECT_GT(platform::SystemPaletteGeneration(), palette);
    // The hue, intensity and saturation fields stay on their scale even though the red they are
    // worked out from is 300.
    for (const auto& v : his)
        EXPECT_LE(std::stoi(v), 255);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "illegal value\n");
    EXPECT_EQ(focus, 337);
    EXPECT_EQ(afterEmpty, (std::vector<std::string>{"300", "0", "0"}));
}

TEST_F(PaletteColorTest, TheSwatchShowsWhereTheRunReachesTheColour) {
    // Range 0 takes entries 0..4; range 1 of size 9 starts at entry 5.
    for (std::uint16_t style : {HISSYM, HIS}) {
        SCOPED_TRACE(style);
        OpenMain(Table({RangeSpec{HIS, 5}, RangeSpec{style, 9, {255, 255, 0}, {0, 255, 255}}},
                       {{0, {0, 1}}}));
        const auto& sys = platform::SystemPaletteRgb();
        // Palette entry n is found at system index 10 + n. Range 1 covers entries 5 to 13, so its
        // middle is entry 9 at index 19 and its last is entry 13 at index 23.
        const std::uint32_t middle = sys[10 + 5 + 4], last = sys[10 + 5 + 8];
        // With equal colours the check below could not tell the symmetric run from the plain one.
        ASSERT_NE(middle, last);
        std::uint32_t start = 0, end = 0;
        // Builds a script that stores the colour at the swatch's centre, clear of any frame. It
        // keeps a reference to the caller's variable, which holds because EditColor runs the
        // script before it returns.
        auto swatch = [](std::uint32_t& out) {
            return DialogScript().Inspect([&out](platform::Dialog& d) {
                QImage img = Grab(d, IDC_PC_SWATCH);
                out = Rgb(img, img.width() / 2, img.height() / 2);
            });
        };
        EditColor(1, true, swatch(start));
        EditColor(1, false, swatch(end));
        EXPECT_EQ(start, sys[10 + 5]);
        // A symmetric run reaches its end colour halfway and then turns back, so the swatch must
        // match entry 9; a plain run reaches it at entry 13.
        EXPECT_EQ(end, style == HISSYM ? middle : last);
        win.reset();
    }
}

// Row 1 is the first free row of a table with one range, so OK there raises the count to 2. Row 0
// of one range and row 7 of eight exist already, and the count must stay as it is.
TEST_F(PaletteColorTest, EditingTheRangePastTheLastAddsIt) {
    std::vector<RangeSpec> eight(8, RangeSpec{HIS, 10});
    struct Case {
        std::vector<RangeSpec> ranges;
        int edited;
        int nranges;
    } cases[] = {
        {{RangeSpec{}}, 1, 2},
        {{RangeSpec{}}, 0, 1},
        {eight, 7, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edited);
        OpenMain(Table(c.ranges, {{}}));
        int nranges = 0;
        // The count is read while the Color Editor is still open, before its Cancel can play a
        // part.
        EditColor(c.edited, true, DialogScript().SetText(316, "10").Press(platform::kIdOk),
                  [&](platform::Dialog&) { nranges = win->Colors().colortable.NRanges(); });
        EXPECT_EQ(nranges, c.nranges);
        win.reset();
    }
}

TEST_F(PaletteColorTest, OnADirectDisplayOnlyTheSwatchFollows) {
    OpenMain(ColorFile(), platform::DisplayKind::direct);
    long paints = -1;
    std::uint32_t before = 0, after = 0, entryBefore = 0, entryAfter = 0;
    // Packs entry 0 of the colour table in the form that Rgb gives for a pixel, so the swatch can
    // be compared with the table directly.
    auto entry0 = [&] {
        const PaletteEntry* e = win->Colors().colortable.Entry(0);
        return platform::PackRgb(e->red, e->green, e->blue);
    };
    EditColor(0, true, DialogScript().Inspect([&](platform::Dialog& d) {
        entryBefore = entry0();
        // Paints still pending from the opening of the dialogs are worked off before the count is
        // taken; otherwise they would be blamed on the edit.
        driver.ProcessEvents();
        paints = win->PaintCount();
        QImage img = Grab(d, IDC_PC_SWATCH);
        before = Rgb(img, 5, 5);
        d.SetItemText(316, "0");
        d.SetItemText(337, "255");
        // Any repaint that the two edits had asked for happens here, so an unchanged paint count
        // afterwards means that none was asked for.
        driver.ProcessEvents();
        img = Grab(d, IDC_PC_SWATCH);
        after = Rgb(img, 5, 5);
        entryAfter = entry0();
        EXPECT_EQ(win->PaintCount(), paints) << "the main window is not repainted";
    }));
    EXPECT_EQ(before, entryBefore);
    EXPECT_EQ(after, entryAfter);
    EXPECT_NE(after, before);
}
