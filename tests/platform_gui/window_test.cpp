/*
 * Drives windows through TestDriver and checks which messages their handlers get and which pixels
 * result. Recorder appends handler arguments to public vectors; a test clears them, provokes
 * something and compares whole vectors, so a missing, extra or reordered message fails. WindowTest
 * shows a new window and drains its events before the test body starts. The idle tests install a
 * handler on the shared Application instead, and remove it before the locals it captured go out of
 * scope. The cursor and pacer tests need no window: one walks process-wide state and puts it back,
 * the other hands in its own times.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/frame_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_driver.h"

namespace platform {
namespace {

// Go and F2 share id 11, so greying the item can be seen to silence the key as well. Ids 13 and 14
// have no menu item, so those commands come from the keys alone.
constexpr MenuItemDef kItems[] = {{"&Go\tF2", 11}, {"&Stop", 12}};
constexpr MenuPopupDef kMenu[] = {{"&Run", kItems}};
constexpr AccelDef kAccels[] = {{Key::f2, 11}, {Key::enter, 13}, {Key::escape, 14}};

// Records every message it gets.
class Recorder : public FrameWindow {
  public:
    Recorder() : FrameWindow("Test", kMenu, kAccels) {}
    void OnPaint(PaintContext& pc) override {
        // Recorded before the fill test, so a paint still counts when the handler draws nothing.
        updates.push_back(pc.update);
        if (fill >= 0)
            pc.fb.Fill(pc.update, Color::PaletteIndex(static_cast<std::uint8_t>(fill)));
    }
    void OnSize(int cx, int cy) override { sizes.emplace_back(cx, cy); }
    void OnCommand(int id) override { commands.push_back(id); }
    void OnScroll(ScrollBarId bar, int code, int pos) override {
        scrolls.push_back({bar, code, pos});
    }
    void OnMouse(MouseEvent e, unsigned flags, int x, int y) override {
        mice.push_back({e, flags, x, y});
    }
    void OnClose() override {
        // The base handler must still run after the count: CloseRequestGoesToTheHandler expects
        // the window to be destroyed.
        ++closes;
        FrameWindow::OnClose();
    }

    struct ScrollMsg {
        ScrollBarId bar;
        int code, pos;
        bool operator==(const ScrollMsg&) const = default;
    };
    struct MouseMsg {
        MouseEvent e;
        unsigned flags;
        int x, y;
        bool operator==(const MouseMsg&) const = default;
    };
    // Palette index painted over the update rectangle; a negative value paints nothing and leaves
    // the layer's own result to be seen.
    int fill = 20;
    int closes = 0;
    std::vector<Rect> updates;
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> commands;
    std::vector<ScrollMsg> scrolls;
    std::vector<MouseMsg> mice;
};

class WindowTest : public ::testing::Test {
  protected:
    // The first paint happens here, not in the test body. That is why the tests clear updates
    // before they start, and why a paint total includes one extra.
    void SetUp() override {
        w.Show(ShowMode::normal);
        driver.ProcessEvents();
    }
    // Declared before the window, so the driver is built first and outlives it.
    TestDriver driver;
    Recorder w;
};

TEST_F(WindowTest, ScrollingLeavesTheUncoveredStripForTheNextPaint) {
    Rect c = w.ClientRect();
    ASSERT_GT(c.Width(), 16);
    // A column one pixel wide in a colour the handler never paints (it fills with 20), so finding
    // 99 later means the pixel was moved, not redrawn.
    w.ClientArea().Fill(Rect{20, 0, 21, c.bottom}, Color::PaletteIndex(99));
    w.updates.clear();
    struct Case {
        int dx, dy;
        Rect strip;
    };
    // Scrolling by -8 uncovers the last 8 columns or rows, by +8 the first 8. The cases come in
    // opposite pairs, so the mark ends where it began: column 20 goes to 12 and back, row 10 to 2
    // and back, and neither enters a repainted strip on the way.
    const Case cases[] = {
        {-8, 0, {c.right - 8, 0, c.right, c.bottom}},
        {8, 0, {0, 0, 8, c.bottom}},
        {0, -8, {0, c.bottom - 8, c.right, c.bottom}},
        {0, 8, {0, 0, c.right, 8}},
    };
    for (const Case& k : cases) {
        w.updates.clear();
        w.ScrollWindow(k.dx, k.dy);
        EXPECT_EQ(w.UpdateRect(), k.strip);
        // Paints without the event loop, so the strip is used up before the next case scrolls.
        w.UpdateWindow();
        ASSERT_EQ(w.updates.size(), 1u);
        EXPECT_EQ(w.updates[0], k.strip);
    }
    // The marked column went left 8 and right 8: back where it was.
    EXPECT_EQ(driver.RawPixel(w, 20, 10), 99u);
}

TEST_F(WindowTest, InvalidationsCollectIntoOnePaintAndEraseFirst) {
    w.updates.clear();
    w.fill = -1;  // from here the handler draws nothing: what the layer did shows
    w.InvalidateRect(Rect{0, 0, 4, 4}, false);
    // Only this second rectangle asks for erasing, and the request stays with it: (11, 11) lies
    // inside and turns to 255, while (2, 2) from the first keeps its 20.
    w.InvalidateRect(Rect{10, 10, 12, 14}, true);
    driver.ProcessEvents();
    ASSERT_EQ(w.updates.size(), 1u);
    // The handler gets the bounding box of both rectangles, including the area between them that
    // nobody invalidated.
    EXPECT_EQ(w.updates[0], (Rect{0, 0, 12, 14}));
    EXPECT_EQ(w.PaintCount(), 2);                 // the first paint after showing, and this one
    EXPECT_EQ(driver.RawPixel(w, 2, 2), 20u);     // not erased: the first paint's pixels
    EXPECT_EQ(driver.RawPixel(w, 11, 11), 255u);  // erased with the window colour
}

TEST_F(WindowTest, ScrollBarsReportCodesAndMoveOnlyWhenTold) {
    // An empty range hides the bar; 0 to 10 brings it back.
    w.SetScrollRange(ScrollBarId::vertical, 0, 0);
    EXPECT_FALSE(w.ScrollBarVisible(ScrollBarId::vertical));
    w.SetScrollRange(ScrollBarId::vertical, 0, 10);
    // A position inside the range, so that a move in either direction would show.
    w.SetScrollPos(ScrollBarId::vertical, 3);
    EXPECT_TRUE(w.ScrollBarVisible(ScrollBarId::vertical));

    using M = Recorder::ScrollMsg;
    const auto v = ScrollBarId::vertical;
    struct Case {
        int code;
        std::vector<M> want;
    };
    const Case cases[] = {
        {kLineUp, {{v, kLineUp, 3}}}, {kLineDown, {{v, kLineDown, 3}}},
        {kPageUp, {{v, kPageUp, 3}}}, {kPageDown, {{v, kPageDown, 3}}},
        {kTop, {{v, kTop, 3}}},       {kBottom, {{v, kBottom, 3}}},
    };
    for (const Case& c : cases) {
        w.scrolls.clear();
        // The code arrives with the current position, 3, and the bar stays there because Recorder
        // never calls SetScrollPos.
        driver.ScrollBar(w, v, c.code);
        EXPECT_EQ(w.scrolls, c.want) << c.code;
        EXPECT_EQ(w.GetScrollPos(v), 3);
    }
    w.scrolls.clear();
    // The two thumb messages carry the dragged position 7, but the end message carries 3: without
    // a SetScrollPos from the handler the drag leaves no trace.
    driver.DragThumb(w, v, 7);
    EXPECT_EQ(w.scrolls,
              (std::vector<M>{{v, kThumbTrack, 7}, {v, kThumbPosition, 7}, {v, kEndScroll, 3}}));
    EXPECT_EQ(w.GetScrollPos(v), 3);
    // A position past the range is clamped to its end, here 10.
    w.SetScrollPos(v, 99);
    EXPECT_EQ(w.GetScrollPos(v), 10);
}

TEST_F(WindowTest, MouseMessagesCarryButtonFlagsAndClientPoints) {
    using M = Recorder::MouseMsg;
    // No flags are passed for the press, yet the message carries kMkLButton: a press adds its own
    // button to those held. So the right press below reports both buttons, while a release leaves
    // its own button out.
    driver.Mouse(w, MouseEvent::leftDown, 5, 6);
    driver.Mouse(w, MouseEvent::move, 7, 8, kMkLButton);
    driver.Mouse(w, MouseEvent::rightDown, 7, 8, kMkLButton);
    driver.Mouse(w, MouseEvent::rightUp, 7, 8, kMkLButton);
    driver.Mouse(w, MouseEvent::leftUp, 9, 9);
    // A release outside the client area is not this window's.
    driver.Mouse(w, MouseEvent::leftDown, 1, 1);
    driver.Mouse(w, MouseEvent::leftUp, -5, 3000);
    EXPECT_EQ(w.mice, (std::vector<M>{
                          {MouseEvent::leftDown, kMkLButton, 5, 6},
                          {MouseEvent::move, kMkLButton, 7, 8},
                          {MouseEvent::rightDown, kMkLButton | kMkRButton, 7, 8},
                          {MouseEvent::rightUp, kMkLButton, 7, 8},
                          {MouseEvent::leftUp, 0, 9, 9},
                          {MouseEvent::leftDown, kMkLButton, 1, 1},
                      }));
}

TEST_F(WindowTest, AChildShowsItsOwnPixelsAndKeepsTheMouseOverIt) {
    using M = Recorder::MouseMsg;
    // Built on the frame and reset before the test ends, so it goes before its parent.
    auto child = std::make_unique<ChildWindow>(w, 1000, Rect{100, 10, 150, 30});
    EXPECT_EQ(driver.PresentedPixel(w, 110, 20), 0xFFFFFFu);  // erased with the window colour
    // Child coordinates: the square lands at (100, 10) to (105, 15) in the frame, so the frame's
    // pixel (102, 12) is the child's (2, 2).
    child->ClientArea().Fill(Rect{0, 0, 5, 5}, Color::PaletteIndex(249));
    EXPECT_EQ(driver.PresentedPixel(w, 102, 12), 0xFF0000u);
    driver.Mouse(w, MouseEvent::leftDown, 5, 5);
    driver.Mouse(w, MouseEvent::leftUp, 110, 20);  // over the child: not the frame's
    // With the child gone the same release at (110, 20) reaches the frame, which shows that the
    // child had kept the first one away.
    child.reset();
    driver.Mouse(w, MouseEvent::leftUp, 110, 20);
    EXPECT_EQ(w.mice, (std::vector<M>{{MouseEvent::leftDown, kMkLButton, 5, 5},
                                      {MouseEvent::leftUp, 0, 110, 20}}));
}

TEST_F(WindowTest, AcceleratorsMenusAndGreyedItems) {
    driver.PressKey(w, Key::f2);
    driver.PressKey(w, Key::enter);
    driver.PressKey(w, Key::escape);
    driver.ChooseMenu(w, 12);
    EXPECT_EQ(w.commands, (std::vector<int>{11, 13, 14, 12}));

    w.commands.clear();
    // Item 11 is tried both by key and by menu below; neither may send a command, so 12 is all
    // that arrives.
    w.EnableMenuItem(11, false);
    w.CheckMenuItem(12, true);
    driver.PressKey(w, Key::f2);  // a greyed item's key sends nothing
    driver.ChooseMenu(w, 11);
    driver.ChooseMenu(w, 12);
    EXPECT_EQ(w.commands, (std::vector<int>{12}));
    EXPECT_TRUE(w.MenuItemChecked(12));  // choosing does not toggle the check
    EXPECT_FALSE(w.MenuItemEnabled(11));
    // The driver lists changes in call order, the greying first and the check second. Choosing an
    // item adds none.
    ASSERT_EQ(driver.MenuChanges().size(), 2u);
    EXPECT_EQ(driver.MenuChanges()[0].id, 11);
    EXPECT_FALSE(driver.MenuChanges()[0].enabled);
    EXPECT_TRUE(driver.MenuChanges()[1].checked);

    w.SetTitle("12%");
    w.SetTitle("Zelto");
    // Only later changes are listed; the constructor's title "Test" is not among them.
    EXPECT_EQ(driver.Titles(), (std::vector<std::string>{"12%", "Zelto"}));
    EXPECT_EQ(w.Title(), "Zelto");
}

TEST_F(WindowTest, FullScreenKeepsAcceleratorsAndCoversTheScreen) {
    // Gives the bar a range first, so that its absence in full screen comes from the mode and not
    // from an empty range.
    w.SetScrollRange(ScrollBarId::horizontal, 0, 5);
    w.Show(ShowMode::fullScreen);
    driver.ProcessEvents();
    EXPECT_FALSE(w.ScrollBarVisible(ScrollBarId::horizontal));
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w.ClientRect(), (Rect{0, 0, screen.width(), screen.height()}));
    ASSERT_FALSE(w.sizes.empty());
    // The last size is compared, since showing the window may have reported others before.
    EXPECT_EQ(w.sizes.back(), (std::pair<int, int>{screen.width(), screen.height()}));
    driver.PressKey(w, Key::escape);
    // Escape arrives as an ordinary command and does not leave full screen by itself; the mode
    // changes when Show is called.
    EXPECT_EQ(w.commands, (std::vector<int>{14}));
    EXPECT_EQ(w.CurrentShowMode(), ShowMode::fullScreen);
    w.Show(ShowMode::normal);
    EXPECT_EQ(w.CurrentShowMode(), ShowMode::normal);
    EXPECT_TRUE(w.ScrollBarVisible(ScrollBarId::horizontal));
}

TEST_F(WindowTest, CloseRequestGoesToTheHandler) {
    driver.Close(w);
    EXPECT_EQ(w.closes, 1);
    EXPECT_TRUE(w.IsDestroyed());
    EXPECT_FALSE(w.IsVisible());
}

TEST(IdleLoopTest, TheLoopCallsTheHandlerAndRestartsTheCountAfterInput) {
    Application& app = *Application::Instance();
    Recorder w;
    w.Show(ShowMode::normal);
    std::vector<long> counts;
    app.SetIdleHandler([&](long count) {
        counts.push_back(count);
        // The fifth call, count 4, posts a key that the loop handles once the handler has
        // returned. The next call then starts at 0, and the eighth, count 2, quits.
        if (counts.size() == 5) {
            QCoreApplication::postEvent(w.ClientWidget(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        }
        if (counts.size() == 8)
            app.Quit();
        return true;
    });
    app.Run();
    app.SetIdleHandler(nullptr);
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 2, 3, 4, 0, 1, 2}));
}

TEST(IdleLoopTest, NoIdleCallWhileARealMessageBoxRuns) {
    Application& app = *Application::Instance();
    Recorder w;
    w.Show(ShowMode::normal);
    bool inBox = false, calledInBox = false, boxOpen = false;
    int answer = 0;
    std::vector<long> counts;
    app.SetIdleHandler([&](long count) {
        counts.push_back(count);
        // Stays set once true, so a single idle call during the box is enough to fail the test.
        calledInBox = calledInBox || inBox;
        // The timer is queued before MessageBox blocks, so it can fire only from the loop the box
        // runs.
        if (counts.size() == 2) {
            // Esc answers the box once its own loop runs.
            QTimer::singleShot(0, [&boxOpen] {
                QWidget* box = QApplication::activeModalWidget();
                boxOpen = box != nullptr;
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                if (box)
                    QCoreApplication::sendEvent(box, &esc);
            });
            // The flag brackets the blocking call; an idle call that sees it set came from inside
            // the box.
            inBox = true;
            answer = MessageBox(&w, "Working", "Test", MbButtons::okCancel);
            inBox = false;
        }
        if (counts.size() == 4)
            app.Quit();
        return true;
    });
    app.Run();
    app.SetIdleHandler(nullptr);
    EXPECT_TRUE(boxOpen) << "the box's own loop ran";
    EXPECT_FALSE(calledInBox);
    EXPECT_EQ(answer, kIdCancel);
    // The Esc key was input: the count restarted.
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 0, 1}));
}

TEST(IdleLoopTest, SwitchingThePacingCarriesTheCountOn) {
    TestDriver driver;
    Application& app = *Application::Instance();
    std::vector<long> counts;
    app.SetIdleHandler([&](long count) {
        counts.push_back(count);
        return true;
    });
    // The Application is shared with earlier tests, so the count is restarted to begin at a known
    // 0.
    app.NoteInput();
    driver.RunIdle(3);
    // The pacing changes twice without a restart: 0, 1, 2 unpaced, 3, 4 paced, then 5 unpaced.
    // Only the noted input brings back 0.
    app.SetAnimationPacing(true);
    driver.RunIdle(2);
    app.SetAnimationPacing(false);
    driver.RunIdle(1);
    app.NoteInput();
    driver.RunIdle(1);
    app.SetIdleHandler(nullptr);
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 2, 3, 4, 5, 0}));
}

TEST(CursorTest, VisibleWhileTheShowCountIsNotNegative) {
    struct Step {
        bool show;
        int count;
        bool visible;
    };
    // Calls nest: two hides need two shows before the cursor is visible again at 0. The last step
    // hides from 1 to 0, still visible, which leaves the process-wide count as it was found.
    const Step steps[] = {{false, -1, false}, {false, -2, false}, {true, -1, false},
                          {true, 0, true},    {true, 1, true},    {false, 0, true}};
    ASSERT_EQ(CursorShowCount(), 0);
    for (const Step& s : steps) {
        EXPECT_EQ(ShowCursor(s.show), s.count);
        EXPECT_EQ(CursorVisible(), s.visible);
    }
    // Returns the shape it replaces, so the second call both checks the first and restores the
    // arrow.
    EXPECT_EQ(SetCursorShape(CursorShape::wait), CursorShape::arrow);
    EXPECT_EQ(SetCursorShape(CursorShape::arrow), CursorShape::wait);
}

TEST(IdlePacerTest, FourThousandCountsASecondFromTheRestart) {
    using namespace std::chrono;
    IdlePacer p;
    // An invented time; the pacer is given every time it uses, so the test does not depend on the
    // real clock.
    auto t0 = IdlePacer::Clock::time_point(seconds(100));
    p.Restart(t0);
    struct Case {
        nanoseconds at;
        long last;
    };
    // One count falls due every 250 microseconds, with 0 due at the restart itself and -1 before
    // it. Partial intervals round down: 249 microseconds still give 0, and 50 ms / 250 us = 200.
    const Case cases[] = {{nanoseconds(-1), -1},  {nanoseconds(0), 0},     {microseconds(249), 0},
                          {microseconds(250), 1}, {milliseconds(50), 200}, {seconds(1), 4000}};
    for (const Case& c : cases)
        EXPECT_EQ(p.LastDue(t0 + c.at), c.last) << c.at.count();
    // After 200 the next is 201, due at 201 * 250 = 50250 microseconds from the restart.
    p.Delivered(200);
    EXPECT_EQ(p.Next(), 201);
    EXPECT_EQ(p.NextDue(), t0 + microseconds(50250));
    // A restart moves the origin as well as the count: 1 ms after it, 4 counts are due, whatever
    // was delivered before.
    p.Restart(t0 + seconds(2));
    EXPECT_EQ(p.Next(), 0);
    EXPECT_EQ(p.LastDue(t0 + seconds(2) + milliseconds(1)), 4);
}

}  // namespace
}  // namespace platform
