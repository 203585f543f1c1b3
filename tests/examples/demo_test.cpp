// The demonstration program driven as a user would: animation, idle calls, the dialog with
// MicroScroll arrows, full screen and the cursor.
#include <gtest/gtest.h>

#include "examples/platform_demo/demo_window.h"
#include "platform/gui/display.h"
#include "platform/gui/module.h"
#include "platform/gui/palette.h"
#include "platform/gui/test_driver.h"

namespace platform {
namespace {

// The display kind, the system palette and the pacing belong to the whole process, not to the
// window, so the fixture sets them up before each test and turns the pacing off after it.
class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDisplayKind(DisplayKind::palette);
        // The reset comes before the window is made, so its palette is realised into an unused
        // system palette. The tests count on that: entry 10 must land at index 20.
        ResetSystemPalette();
        w = std::make_unique<demo::DemoWindow>(*Application::Instance());
        w->Show(ShowMode::normal);
        // The window must have painted before a test reads its pixels or notes its paint count.
        driver.ProcessEvents();
    }
    void TearDown() override {
        // The window goes first, so nothing is left animating when the pacing is turned off for
        // the next test.
        w.reset();
        Application::Instance()->SetAnimationPacing(false);
    }

    TestDriver driver;
    std::unique_ptr<demo::DemoWindow> w;
};

// The step turns the palette, not the picture: column 10 keeps index 20, but that index now has
// the colour column 11 showed before. The grey outside the band keeps its colour. No paint is
// needed for this, only another presentation of the same pixels.
TEST_F(DemoTest, AnimationRecoloursTheBandWithoutPaintingAndLeavesStaticColours) {
    const int bandY = demo::kBandTop + 4, staticY = 5;
    std::uint32_t band = driver.PresentedPixel(*w, 10, bandY);
    std::uint32_t next = driver.PresentedPixel(*w, 11, bandY);
    std::uint32_t index = driver.RawPixel(*w, 10, bandY);
    std::uint32_t grey = driver.PresentedPixel(*w, 10, staticY);
    EXPECT_EQ(index, 20u);  // entry 10 realised at 10 + 10
    EXPECT_EQ(grey, 0xC0C0C0u);
    long paints = w->PaintCount();
    long presents = w->PresentCount();

    driver.PressKey(*w, Key::f9);
    ASSERT_TRUE(w->Animating());
    // The key press sets the idle count back to 0, and a step is due at 0, so a single idle call
    // is enough to see the first one.
    ASSERT_EQ(driver.RunIdle(1), 1);  // count 0 after the key: one step
    EXPECT_EQ(w->Steps(), 1);

    // Same index, new colour: what its right neighbour showed before the step.
    EXPECT_NE(driver.PresentedPixel(*w, 10, bandY), band);
    EXPECT_EQ(driver.PresentedPixel(*w, 10, bandY), next);
    EXPECT_EQ(driver.RawPixel(*w, 10, bandY), index);
    EXPECT_EQ(driver.PresentedPixel(*w, 10, staticY), grey);
    EXPECT_EQ(w->PaintCount(), paints);
    EXPECT_GT(w->PresentCount(), presents);

    // The next step falls on count 200 (the demo's speed).
    EXPECT_TRUE(driver.RunIdleUntil([&] { return w->Steps() == 2; }, 1000));
    EXPECT_EQ(w->IdleCounts().back(), 200);
}

TEST_F(DemoTest, IdleCountsRestartAfterInputAndStopDuringAModalDialog) {
    driver.RunIdle(5);
    driver.Mouse(*w, MouseEvent::move, 30, 30);
    driver.RunIdle(3);
    driver.SendCommand(*w, demo::kCmdAnimate);  // a command is input too, and paces the counts
    driver.RunIdle(2);
    // Each input starts the count again at 0: five calls give 0 to 4, three after the mouse move
    // give 0 to 2, and two after the command give 0 and 1.
    EXPECT_EQ(w->IdleCounts(), (std::vector<long>{0, 1, 2, 3, 4, 0, 1, 2, 0, 1}));

    long during = -1;
    // The idle calls are asked for from inside the modal dialog, where none may be made, so
    // RunIdle(10) reports 0. The -1 it starts from shows whether the script ran at all.
    driver.AnswerDialog(
        DialogScript().Inspect([&](Dialog&) { during = driver.RunIdle(10); }).Press(kIdCancel));
    driver.PressKey(*w, Key::f5);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(w->LastDialogResult(), kIdCancel);
    EXPECT_EQ(driver.RunIdle(1), 1);
    EXPECT_EQ(w->IdleCounts().back(), 0);
}

// Two clicks up and one down take the speed from 200 over 201 and 202 back to 201. Each click
// arrives as a line code followed by kEndScroll, so three clicks give six codes, and only the line
// codes change the number.
TEST_F(DemoTest, ArrowClicksReachTheEditAsScrollCodes) {
    std::string text, selected;
    driver.AnswerDialog(DialogScript()
                            .ClickArrow(demo::kArrows, true, 2)
                            .ClickArrow(demo::kArrows, false)
                            .Inspect([&](Dialog& d) {
                                text = d.GetItemText(demo::kEditSpeed);
                                selected = d.SelectedText(demo::kEditSpeed);
                            })
                            .Press(kIdOk));
    driver.ChooseMenu(*w, demo::kCmdDialog);
    using Code = std::pair<bool, int>;
    EXPECT_EQ(w->ArrowCodes(), (std::vector<Code>{{true, kLineUp},
                                                  {true, kEndScroll},
                                                  {true, kLineUp},
                                                  {true, kEndScroll},
                                                  {true, kLineDown},
                                                  {true, kEndScroll}}));
    EXPECT_EQ(text, "201");
    EXPECT_EQ(selected, "201");
    EXPECT_EQ(w->LastDialogResult(), kIdOk);
    // The window takes over the number when the dialog is closed with OK.
    EXPECT_EQ(w->Speed(), 201);
    EXPECT_EQ(driver.DialogCaptions(), (std::vector<std::string>{"Demo Settings"}));
}

TEST_F(DemoTest, FilteredCharactersBeepAndABadNumberKeepsTheDialogOpen) {
    std::string typed;
    bool stillOpen = false;
    int focus = 0;
    // Of "4x-25" the x and the minus are refused with a beep each, leaving "425", and the
    // backspace makes it "42". The "0" consists of permitted digits, so it is refused only on OK:
    // the message appears, the dialog stays open and the focus goes back to the field. The Cancel
    // at the end is what closes it.
    driver.AnswerDialog(DialogScript()
                            .SetText(demo::kEditSpeed, "")
                            .Type(demo::kEditSpeed, "4x-25\b")
                            .Inspect([&](Dialog& d) { typed = d.GetItemText(demo::kEditSpeed); })
                            .SetText(demo::kEditSpeed, "0")
                            .Press(kIdOk)
                            .Inspect([&](Dialog& d) {
                                stillOpen = d.IsRunning();
                                focus = d.FocusId();
                            })
                            .Press(kIdCancel));
    driver.PressKey(*w, Key::f5);
    EXPECT_EQ(typed, "42");
    EXPECT_EQ(driver.Beeps(), 2);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "illegal value\n");
    EXPECT_EQ(driver.Messages()[0].caption, "Error");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focus, demo::kEditSpeed);
    EXPECT_EQ(w->LastDialogResult(), kIdCancel);
}

// The cursor count goes from -1 in full screen to 0 while the dialog is open, back to -1 after it
// and to 0 when Escape ends full screen. The cursor is visible from 0 upwards, so the dialog must
// undo its change exactly or the count drifts.
TEST_F(DemoTest, EnterConfirmsTheDialogAndTheCursorComesBackAfterIt) {
    // Starts at a number the count would not reach here, so a script that never ran cannot pass
    // for a correct 0.
    int countInside = 99;
    driver.PressKey(*w, Key::f12);  // full screen hides the cursor
    EXPECT_EQ(CursorShowCount(), -1);
    driver.AnswerDialog(DialogScript()
                            .Inspect([&](Dialog&) { countInside = CursorShowCount(); })
                            .Check(demo::kCheckAnimate, true)
                            .Key(Key::enter));
    driver.PressKey(*w, Key::f5);  // accelerators work full screen
    EXPECT_EQ(countInside, 0);
    EXPECT_EQ(w->LastDialogResult(), kIdOk);
    // The box was ticked in the dialog and Enter counted as OK, so the animation starts without
    // its own key.
    EXPECT_TRUE(w->Animating());
    EXPECT_EQ(CursorShowCount(), -1);
    driver.PressKey(*w, Key::escape);
    EXPECT_EQ(w->CurrentShowMode(), ShowMode::normal);
    EXPECT_EQ(CursorShowCount(), 0);
}

// Here the pixels hold colours and not palette indexes, so RawPixel and PresentedPixel agree and
// turning the palette cannot reach what is already drawn.
TEST(DemoDirectTest, TheDirectDisplayHoldsColoursThatAnimationLeavesAlone) {
    SetDisplayKind(DisplayKind::direct);
    {
        TestDriver driver;
        demo::DemoWindow w(*Application::Instance());
        w.Show(ShowMode::normal);
        driver.ProcessEvents();
        const int y = demo::kBandTop + 1;
        std::uint32_t colour = driver.RawPixel(w, 10, y);
        EXPECT_EQ(w.ClientArea().Format(), PixelFormat::rgb32);
        EXPECT_EQ(driver.PresentedPixel(w, 10, y), colour);
        // The neighbours differ, so a step that did take effect would show as a change of colour
        // at column 10.
        EXPECT_NE(colour, driver.RawPixel(w, 11, y));
        driver.PressKey(w, Key::f9);
        driver.RunIdle(1);
        EXPECT_EQ(driver.PresentedPixel(w, 10, y), colour);
        // This test has no fixture to turn the pacing off, and the key above may have left it on
        // for the tests that follow.
        Application::Instance()->SetAnimationPacing(false);
    }
    // The inner block has already destroyed the window and the driver, so no window made for the
    // direct display is alive when the kind changes back.
    SetDisplayKind(DisplayKind::palette);
}

TEST_F(DemoTest, MissingModuleMakesTheDialogCommandDoNothing) {
    // The window is already up at this point, so the changed directory can affect only the dialog
    // command. That command has to give up quietly: no dialog caption and no message box.
    SetModuleDirectoryForTesting(::testing::TempDir());
    driver.PressKey(*w, Key::f5);
    SetModuleDirectoryForTesting("");
    EXPECT_TRUE(driver.DialogCaptions().empty());
    EXPECT_TRUE(driver.Messages().empty());
}

}  // namespace
}  // namespace platform
