// Palette animation: pacing of the steps, speed and direction keys, restoring, the mouse, the
// computation's pause and Animation Settings.
#include "compute/job_fixture.h"
#include "editors/animation_dlg.h"
#include "editors_fixture.h"

using namespace editors_testing;
using platform::DialogScript;
using platform::Key;

namespace {

// Shared steps for the animation tests. Turns are detected from outside by comparing palette
// snapshots, and speed and view are changed through the window's own dialog and commands, so these
// helpers also send messages that restart the pacing count.
class AnimationTest : public EditorsTest {
  protected:
    std::vector<platform::PaletteEntry> Palette() const { return win->Colors().palette.Entries(); }
    // Makes idle calls one by one; the calls (0-based) after which the palette had turned.
    std::vector<long> StepsIn(long calls) {
        // The snapshot is taken anew before each call, so a palette changed before StepsIn began
        // is not counted. A turn that leaves all entries equal goes unseen.
        std::vector<long> steps;
        for (long i = 0; i < calls; ++i) {
            auto before = Palette();
            driver.RunIdle(1);
            if (Palette() != before)
                steps.push_back(i);
        }
        return steps;
    }
    // Sets the speed through Animation Settings, leaving the animation as it is.
    void SetSpeed(std::uint16_t speed) {
        // The answer has to be queued before the command opens the dialog. The Animate box is set
        // to the current state because OK applies it along with the speed, and would otherwise
        // start or stop the animation.
        driver.AnswerDialog(DialogScript()
                                .SetText(IDC_AN_SPEED, std::to_string(speed))
                                .Check(IDC_AN_ANIMATE, win->Animation().animating)
                                .Press(platform::kIdOk));
        Command(IDM_SETUPANIM);
        ASSERT_EQ(win->Animation().animspeed, speed);
    }
    // Switches to a view with its command.
    void ShowView(int view) {
        // A value other than zoom or data selects the image view. A failed ASSERT leaves just this
        // helper; the calling test goes on.
        Command(view == VIEW_ZOOM ? IDM_ZOOM : view == VIEW_DATA ? IDM_VIEWDATA : IDM_VIEWIMAGE);
        ASSERT_EQ(win->ViewState(), view);
    }
};

}  // namespace

// The speed is the number of idle calls from one step to the next, 200 at the start. The 401 calls
// have the indices 0 to 400, which takes in exactly three steps.
TEST_F(AnimationTest, OneStepOnTheFirstIdleCallAfterAMessageThenEverySpeedth) {
    OpenMain();
    driver.PressKey(*win, Key::f9);
    ASSERT_TRUE(win->Animation().animating);
    EXPECT_TRUE(platform::Application::Instance()->AnimationPacing());
    EXPECT_EQ(StepsIn(401), (std::vector<long>{0, 200, 400}));
    // Any message restarts the count: F6 reverses, and the next call steps at once.
    driver.PressKey(*win, Key::f6);
    // Without the restart the count would go on from the step at call 400, and none of these three
    // calls would turn the palette.
    EXPECT_EQ(StepsIn(3), (std::vector<long>{0}));
    driver.PressKey(*win, Key::f9);
    EXPECT_FALSE(platform::Application::Instance()->AnimationPacing());
    EXPECT_EQ(StepsIn(3), (std::vector<long>{}));
}

TEST_F(AnimationTest, SpeedKeysHalveAndDoubleWithinTheirLimitsOnlyWhileAnimating) {
    OpenMain();
    // Halving is integer division and applies from 3 up: 3 gives 1, but 2 stays 2. Doubling stops
    // where the result would pass 32767: 16383 gives 32766, while 16384 would give 32768 and
    // stays.
    struct Case {
        std::uint16_t from;
        Key key;
        bool animating;
        std::uint16_t to;
    } cases[] = {
        {3, Key::f7, true, 1},         {2, Key::f7, true, 2},         {200, Key::f7, true, 100},
        {16383, Key::f8, true, 32766}, {16384, Key::f8, true, 16384}, {200, Key::f8, true, 400},
        {200, Key::f7, false, 200},    {200, Key::f8, false, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.key == Key::f7 ? " F7" : " F8"));
        // F9 toggles, so it is pressed only when the state differs from the one the case wants.
        // SetSpeed then keeps that state, and the key under test meets both the wanted speed and
        // the wanted state.
        if (c.animating != win->Animation().animating)
            driver.PressKey(*win, Key::f9);
        SetSpeed(c.from);
        driver.PressKey(*win, c.key);
        EXPECT_EQ(win->Animation().animspeed, c.to);
    }
}

TEST_F(AnimationTest, DirectionAndRestore) {
    OpenMain(ColorFile(100));
    // Both the screen and the palette are kept, since a stop has to bring back the two of them.
    const auto shown = Shown();
    const auto palette = Palette();
    // F6 while stopped changes only the direction of the next animation.
    driver.PressKey(*win, Key::f6);
    EXPECT_EQ(win->Animation().animdir, 1);
    EXPECT_FALSE(win->Animation().animating);
    EXPECT_EQ(Palette(), palette);

    driver.PressKey(*win, Key::f9);
    driver.RunIdle(1);
    // Backward: every entry takes the colour of the one after it, the last the first's.
    auto now = Palette();
    ASSERT_EQ(now.size(), 100u) << "the palette holds the entries in use";
    // Entry 0 now shows what entry 1 had, and entry 99 wraps round to the old entry 0.
    EXPECT_EQ(now[0].red, palette[1].red);
    EXPECT_EQ(now[0].blue, palette[1].blue);
    EXPECT_EQ(now[99].blue, palette[0].blue);
    EXPECT_NE(Shown(), shown) << "the screen turns without a repaint";

    driver.PressKey(*win, Key::f6);
    // The key press restarts the count, so the first of the three calls steps and the other two do
    // not.
    driver.RunIdle(3);  // one step forward undoes the step backward
    EXPECT_EQ(Palette()[0], palette[0]);
    driver.PressKey(*win, Key::f6);
    // Steps fall on calls 0 and 200, which leaves the palette two entries away from the start, so
    // the stop has something to restore.
    driver.RunIdle(201);
    // Read before the stop, so that the last check shows the old colours returning through the
    // palette alone, without a repaint.
    const long paints = win->PaintCount();
    driver.PressKey(*win, Key::f9);
    EXPECT_FALSE(win->Animation().animating);
    EXPECT_EQ(Palette(), palette);
    EXPECT_EQ(Shown(), shown) << "the colours shown at the start come back";
    EXPECT_EQ(win->PaintCount(), paints);
}

// Rotating one entry puts it back in its own place, so the steps due in 401 calls must change
// neither the entry nor the screen.
TEST_F(AnimationTest, ASingleEntryInUseStaysAsItIs) {
    OpenMain(ColorFile(1));
    ASSERT_EQ(win->Colors().npalentries, 1);
    const auto shown = Shown();
    const auto first = Palette()[0];
    driver.PressKey(*win, Key::f9);
    driver.RunIdle(401);
    EXPECT_EQ(Palette()[0], first);
    EXPECT_EQ(Shown(), shown);
}

TEST_F(AnimationTest, TheComputationPausesWhileThePaletteTurns) {
    for (auto kind : {platform::DisplayKind::palette, platform::DisplayKind::direct}) {
        SCOPED_TRACE(kind == platform::DisplayKind::palette ? "palette" : "direct");
        platform::SetDisplayKind(kind);
        Put("MAIN.ZIM", ImageFile(64, 48, 50, Ramp(), 48, "MAIN"));
        Put("MAIN.CLR", ColorFile());
        Put("TOWER.CLR", ColorFile());
        {
            // Leaves an unfinished job on disk: it computes up to row 3, and EndJob writes the
            // context from which the window resumes at start-up. The scope ends this computation
            // before the window is started.
            FakeHost h;
            CComputation c(h);
            h.comp = &c;
            ASSERT_EQ(c.Start(MakeJob(40, 40, 300, "TOWER"), "C:\\ZELTO\\TOWER.ZIM"), 1);
            while (c.Job().row != 3)
                c.ComputeNextPixel();
            ASSERT_TRUE(c.EndJob().contextWritten);
        }
        Start();
        StartUp();
        ASSERT_EQ(win->Job().active, 1);
        // The position is read before F9, so any pixel computed after the key counts as progress.
        const auto row = win->Job().row, column = win->Job().column;
        driver.PressKey(*win, Key::f9);
        // On the palette display 500 calls give a job that failed to wait ample time to move. On
        // the direct one a single call is enough to show that it goes on.
        driver.RunIdle(kind == platform::DisplayKind::palette ? 500 : 1);
        const bool palette = kind == platform::DisplayKind::palette;
        // Nothing to turn on a direct-colour display; on a palette one the job waits meanwhile.
        EXPECT_EQ(win->Animation().animating, palette);
        // The expected value is the display kind itself: the position must be unchanged on a
        // palette display and changed on a direct one.
        EXPECT_EQ(win->Job().row == row && win->Job().column == column, palette)
            << "at row " << win->Job().row << ", column " << win->Job().column;
        // Stopping the animation has to release the job, and one idle call is enough to see it
        // move again.
        if (palette) {
            driver.PressKey(*win, Key::f9);
            driver.RunIdle(1);
        }
        EXPECT_TRUE(win->Job().row != row || win->Job().column != column);
        // The window is closed before the next round sets another display kind and writes the
        // files again.
        win.reset();
    }
}

TEST_F(AnimationTest, MouseButtonsWhileAnimating) {
    OpenMain();
    using platform::MouseEvent;
    // In the image view a left release doubles the speed from 200 to 400, a right release halves
    // it to 100 and a middle one stops the animation. In the zoom view a release of any of the
    // three stops it and leaves the speed. In the data view the releases tried do nothing, and
    // neither do the press and move cases.
    struct Case {
        int view;
        MouseEvent event;
        bool animating;  // after the event
        std::uint16_t speed;
    } cases[] = {
        {VIEW_IMAGE, MouseEvent::leftUp, true, 400},
        {VIEW_IMAGE, MouseEvent::rightUp, true, 100},
        {VIEW_IMAGE, MouseEvent::middleUp, false, 200},
        {VIEW_IMAGE, MouseEvent::rightDown, true, 200},
        {VIEW_IMAGE, MouseEvent::move, true, 200},
        {VIEW_ZOOM, MouseEvent::leftUp, false, 200},
        {VIEW_ZOOM, MouseEvent::middleUp, false, 200},
        {VIEW_ZOOM, MouseEvent::rightUp, false, 200},
        {VIEW_ZOOM, MouseEvent::rightDown, true, 200},
        {VIEW_DATA, MouseEvent::leftUp, true, 200},
        {VIEW_DATA, MouseEvent::middleUp, true, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " event " << int(c.event));
        ShowView(c.view);
        // An earlier case may have changed the speed or stopped the animation, so both are set
        // again for each one.
        SetSpeed(200);
        if (!win->Animation().animating)
            driver.SendCommand(*win, IDM_STARTANIM);
        driver.Mouse(*win, c.event, 300, 220);
        EXPECT_EQ(win->Animation().animating, c.animating);
        EXPECT_EQ(win->Animation().animspeed, c.speed);
    }
    ShowView(VIEW_IMAGE);
}

TEST_F(AnimationTest, SettingsDialog) {
    OpenMain();
    const auto palette = Palette();
    // It opens with the window's values.
    bool forward = false, animate = true, animateEnabled = false;
    // The flags start out opposite to the expected values and the speed empty, so the checks fail
    // if the inspection never runs.
    std::string speed;
    driver.AnswerDialog(DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                // The inspection stands first in the script, so it reads the
                                // fields before the script changes them.
                                forward =
                                    d.IsChecked(IDC_AN_FORWARD) && !d.IsChecked(IDC_AN_BACKWARD);
                                animate = d.IsChecked(IDC_AN_ANIMATE);
                                animateEnabled = d.ItemEnabled(IDC_AN_ANIMATE);
                                speed = d.GetItemText(IDC_AN_SPEED);
                            })
                            .SetText(IDC_AN_SPEED, "55")
                            .Check(IDC_AN_BACKWARD, true)
                            .Check(IDC_AN_ANIMATE, true)
                            .Press(platform::kIdCancel));
    Command(IDM_SETUPANIM);
    EXPECT_EQ(driver.DialogCaptions(), std::vector<std::string>{"Animation Settings"});
    EXPECT_TRUE(forward);
    EXPECT_FALSE(animate);
    EXPECT_TRUE(animateEnabled);
    EXPECT_EQ(speed, "200");
    // Cancel changes nothing.
    EXPECT_EQ(win->Animation().animspeed, 200);
    EXPECT_EQ(win->Animation().animdir, 0);
    EXPECT_FALSE(win->Animation().animating);

    // Out of range speeds are refused and the dialog stays open on the field.
    for (std::string text : {"0", "", "32768", "-3", "9x"}) {
        SCOPED_TRACE(text);
        // Messages pile up over the loop, so each text is checked against the count before it: one
        // refusal, one message.
        const std::size_t before = driver.Messages().size();
        bool running = false;
        int focus = 0;
        std::string selected;
        driver.AnswerDialog(DialogScript()
                                .SetText(IDC_AN_SPEED, text)
                                .Check(IDC_AN_ANIMATE, true)
                                .Press(platform::kIdOk)
                                .Inspect([&](platform::Dialog& d) {
                                    // Runs after OK was pressed, so it sees the dialog as the
                                    // refusal left it: still open, with the focus on the speed
                                    // field and its whole text selected. The Cancel that follows
                                    // closes it.
                                    running = d.IsRunning();
                                    focus = d.FocusId();
                                    selected = d.SelectedText(IDC_AN_SPEED);
                                })
                                .Press(platform::kIdCancel));
        Command(IDM_SETUPANIM);
        ASSERT_EQ(driver.Messages().size(), before + 1);
        EXPECT_EQ(driver.Messages().back().text, "illegal value\n");
        EXPECT_TRUE(running);
        EXPECT_EQ(focus, IDC_AN_SPEED);
        EXPECT_EQ(selected, text);
        EXPECT_FALSE(win->Animation().animating);
    }

    // OK takes all three; switched on this way the palette turns from what it shows.
    driver.AnswerDialog(DialogScript()
                            .SetText(IDC_AN_SPEED, "32767")
                            .Check(IDC_AN_BACKWARD, true)
                            .Check(IDC_AN_ANIMATE, true)
                            .Press(platform::kIdOk));
    Command(IDM_SETUPANIM);
    // 32767 is the largest speed taken; 32768 was refused above.
    EXPECT_EQ(win->Animation().animspeed, 32767);
    EXPECT_EQ(win->Animation().animdir, 1);
    EXPECT_TRUE(win->Animation().animating);
    EXPECT_TRUE(platform::Application::Instance()->AnimationPacing());
    driver.RunIdle(1);
    // The animation was started by the dialog, so this turned state, not the palette from before,
    // is what the next checks build on.
    const auto turned = Palette();
    EXPECT_NE(turned, palette);
    // Switched off this way, the palette stays as last turned.
    driver.AnswerDialog(DialogScript().Check(IDC_AN_ANIMATE, false).Press(platform::kIdOk));
    Command(IDM_SETUPANIM);
    EXPECT_FALSE(win->Animation().animating);
    EXPECT_EQ(Palette(), turned);
    // F9 now starts from the turned colours and stopping brings those back.
    driver.PressKey(*win, Key::f9);
    driver.RunIdle(1);
    driver.PressKey(*win, Key::f9);
    const auto restored = Palette();
    // The range needs at least 100 restored entries. Vectors compare by size as well, so the
    // turned palette must hold exactly 100.
    EXPECT_EQ(std::vector(restored.begin(), restored.begin() + 100), turned);
}

TEST_F(AnimationTest, NoPaletteToTurnOnADirectDisplay) {
    OpenMain(ColorFile(), platform::DisplayKind::direct);
    driver.PressKey(*win, Key::f9);
    EXPECT_FALSE(win->Animation().animating);
    EXPECT_FALSE(platform::Application::Instance()->AnimationPacing());
    // F9 and the dialog each say why nothing turns.
    auto said = [&] {
        // The test for an empty list comes first because back() on an empty vector is undefined.
        // It looks at the last message alone, so the counts of 1 and then 2 below prove that F9
        // and the dialog each added their own.
        return !driver.Messages().empty() &&
               driver.Messages().back().caption == "Palette Animation" &&
               driver.Messages().back().text.find("cannot run") != std::string::npos;
    };
    EXPECT_TRUE(said());
    EXPECT_EQ(driver.Messages().size(), 1u);
    // Starts as true, so the check below fails unless the inspection ran and found the box
    // disabled.
    bool enabled = true;
    driver.AnswerDialog(
        DialogScript()
            .Inspect([&](platform::Dialog& d) { enabled = d.ItemEnabled(IDC_AN_ANIMATE); })
            .Press(platform::kIdOk));
    Command(IDM_SETUPANIM);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(win->Animation().animating);
    EXPECT_TRUE(said());
    EXPECT_EQ(driver.Messages().size(), 2u);
}

TEST_F(AnimationTest, AColourFileLoadedWhileTurningIsWhatAStopRestores) {
    OpenMain(ColorFile(100));
    Put("OTHER.CLR", ColorFile(30));
    driver.PressKey(*win, Key::f9);
    // Two steps, at calls 0 and 200, so the old palette is already turned when the new file
    // arrives.
    driver.RunIdle(201);
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"OTHER.CLR"}});
    driver.PressKey(*win, Key::f3);
    ASSERT_EQ(win->Colors().npalentries, 30);
    driver.ProcessEvents();
    // Taken after the pending events and before the next idle call, so it holds the file's colours
    // unturned.
    const auto loaded = Palette();
    // The rotation goes on from the new entries.
    driver.RunIdle(1);
    auto now = Palette();
    ASSERT_EQ(now.size(), 30u);
    // Forward, each entry takes the colour of the one before it, and the first wraps to entry 29,
    // the last of the new 30 rather than of the old 100.
    EXPECT_EQ(now[1].blue, loaded[0].blue);
    EXPECT_EQ(now[0].blue, loaded[29].blue);
    driver.PressKey(*win, Key::f9);
    // The stop returns to the loaded colours, not to those shown when F9 started the animation:
    // loading replaces what is to be restored.
    EXPECT_EQ(Palette(), loaded);
}
