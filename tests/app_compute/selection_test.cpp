// The zoom selection and the probe, driven through keys and the mouse.
#include <algorithm>

#include "app/probe_window.h"
#include "compute/kernel.h"
#include "compute_fixture.h"

using namespace compute_testing;
using platform::MouseEvent;
using platform::Rect;

namespace {

class SelectionTest : public ComputeTest {
  protected:
    void Click(MouseEvent down, MouseEvent up, int x = 300, int y = 200) {
        driver.Mouse(*win, down, x, y);
        driver.Mouse(*win, up, x, y);
    }
    // What the probe shows: its field with the text drawn as the probe draws it.
    static std::vector<std::uint32_t> Field(int w, int h, const std::string& text) {
        platform::Framebuffer fb(w, h);
        const platform::Color window = platform::SysColor(platform::SysColorId::window);
        fb.Fill(fb.Bounds(), window);
        if (!text.empty()) {
            platform::TextStyle style;
            style.text = platform::SysColor(platform::SysColorId::windowText);
            style.background = window;
            fb.Text(5, 3, text, style);
        }
        return Pixels(fb);
    }
    static std::vector<std::uint32_t> Pixels(platform::Framebuffer& fb) {
        std::vector<std::uint32_t> px;
        for (int y = 0; y < fb.Height(); ++y) {
            for (int x = 0; x < fb.Width(); ++x)
                px.push_back(fb.Pixel(x, y));
        }
        return px;
    }
    // The probe's window, found among the client area's children by its place.
    std::vector<std::uint32_t> ProbePixels() {
        EXPECT_TRUE(win->Selection().probeshown);
        CProbeWnd* probe = win->Probe();
        if (!probe)
            return {};
        EXPECT_EQ(probe->WindowRect(), win->Selection().proberect);
        return Pixels(probe->ClientArea());
    }
};

TEST_F(SelectionTest, ComputeSelectNeedsAPaintedImageAndRestoresTheScreen) {
    Put("MAIN.ZIM", MainImage(320, 240));
    Put("MAIN.CLR", ColorFile());
    Start();
    driver.RunIdle(1);  // MAIN opened, not yet painted
    ASSERT_TRUE(win->DisplayedImage().IsOpen());
    ASSERT_FALSE(win->Selection().painted);
    driver.PressKey(*win, platform::Key::f4);
    EXPECT_TRUE(win->Selection().select.IsNull());

    driver.ProcessEvents();
    ASSERT_TRUE(win->Selection().painted);
    const auto before = Screen();
    driver.PressKey(*win, platform::Key::f4);
    EXPECT_EQ(win->Selection().select, (Rect{0, 0, 50, 40}));
    EXPECT_TRUE(ShowsOutlined(before, win->Selection().select));
    // A repaint over it keeps it on the screen.
    win->Invalidate(false);
    EXPECT_TRUE(ShowsOutlined(before, win->Selection().select));
    driver.PressKey(*win, platform::Key::f4);
    EXPECT_TRUE(win->Selection().select.IsNull());
    EXPECT_EQ(Screen(), before);

    driver.PressKey(*win, platform::Key::f4);
    driver.PressKey(*win, platform::Key::escape);
    EXPECT_TRUE(win->Selection().select.IsNull());
    EXPECT_EQ(Screen(), before);
}

TEST_F(SelectionTest, ClicksShrinkAndGrowTheSelectionAndMovesCentreIt) {
    OpenMain();
    const auto before = Screen();
    driver.PressKey(*win, platform::Key::f4);
    // Each left click takes 4 from every side horizontally and 3 vertically, down to 10 x 10.
    const Rect shrunk[] = {{4, 3, 46, 37},   {8, 6, 42, 34},   {12, 9, 38, 31},
                           {16, 12, 34, 28}, {20, 15, 30, 25}, {20, 15, 30, 25}};
    for (const Rect& want : shrunk) {
        Click(MouseEvent::leftDown, MouseEvent::leftUp);
        EXPECT_EQ(win->Selection().select, want);
    }
    EXPECT_FALSE(win->Selection().probeshown) << "no probe while a selection exists";
    Click(MouseEvent::rightDown, MouseEvent::rightUp);
    EXPECT_EQ(win->Selection().select, (Rect{16, 12, 34, 28}));
    EXPECT_TRUE(ShowsOutlined(before, win->Selection().select));

    // The cursor carries the selection, centred on it.
    const struct {
        int x, y;
        Rect want;
    } moves[] = {
        {300, 200, {291, 192, 309, 208}},
        {5, 470, {-4, 462, 14, 478}},  // beyond the client area, never clamped
    };
    for (const auto& m : moves) {
        driver.Mouse(*win, MouseEvent::move, m.x, m.y);
        EXPECT_EQ(win->Selection().select, m.want);
        EXPECT_TRUE(ShowsOutlined(before, m.want));
    }
    Click(MouseEvent::leftDown, MouseEvent::leftUp);
    EXPECT_EQ(win->Selection().select, (Rect{0, 465, 10, 475}));
    Click(MouseEvent::rightDown, MouseEvent::rightUp);
    Click(MouseEvent::rightDown, MouseEvent::rightUp);
    EXPECT_EQ(win->Selection().select, (Rect{-8, 459, 18, 481}));

    driver.PressKey(*win, platform::Key::f4);
    driver.Mouse(*win, MouseEvent::move, 100, 100);
    EXPECT_TRUE(win->Selection().select.IsNull());
    EXPECT_EQ(Screen(), before);
}

// The set-up takes the selection's bounds from the image under it wherever the view is scrolled
// or centred: a step of 1/256 per pixel, so that every bound is exact.
TEST_F(SelectionTest, TheSetUpTakesTheBoundsUnderTheSelectionAtAnyScroll) {
    const Region full{"-2.0", "2.0", "-1.5", "1.5"};  // 1024 x 768
    const Rect selection{100, 80, 260, 200};
    const struct {
        const char* what;
        unsigned width, height;  // of the image, in a window of 654 x 494 less its scroll bars
        Region region;
        int clientWidth, clientHeight;
        int xpos, ypos;  // scroll positions, in units of 8 pixels
        long double minX, maxX, minY, maxY;
    } cases[] = {
        // Image column c at client x = c - 8 * xpos (row likewise), wider and taller than the area.
        {"unscrolled", 1024, 768, full, 640, 480, 0, 0, -2 + 100 / 256.0L, -2 + 260 / 256.0L,
         1.5L - 200 / 256.0L, 1.5L - 80 / 256.0L},
        {"scrolled right", 1024, 768, full, 640, 480, 10, 0, -2 + 180 / 256.0L, -2 + 340 / 256.0L,
         1.5L - 200 / 256.0L, 1.5L - 80 / 256.0L},
        {"scrolled down", 1024, 768, full, 640, 480, 0, 7, -2 + 100 / 256.0L, -2 + 260 / 256.0L,
         1.5L - 256 / 256.0L, 1.5L - 136 / 256.0L},
        {"scrolled both ways", 1024, 768, full, 640, 480, 48, 36, -2 + 484 / 256.0L,
         -2 + 644 / 256.0L, 1.5L - 488 / 256.0L, 1.5L - 368 / 256.0L},
        // 512 wide: centred 64 pixels in from the left, scrolled down only.
        {"centred across, scrolled down",
         512,
         768,
         {"-2.0", "0.0", "-1.5", "1.5"},
         640,
         494,
         0,
         5,
         -2 + 36 / 256.0L,
         -2 + 196 / 256.0L,
         1.5L - 240 / 256.0L,
         1.5L - 120 / 256.0L},
        // 384 high: centred 48 pixels down, scrolled right only.
        {"centred down, scrolled right",
         1024,
         384,
         {"-2.0", "2.0", "-0.75", "0.75"},
         654,
         480,
         3,
         0,
         -2 + 124 / 256.0L,
         -2 + 284 / 256.0L,
         0.75L - 152 / 256.0L,
         0.75L - 32 / 256.0L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMain(c.width, c.height, 654, 494, c.region);
        ASSERT_NO_FATAL_FAILURE(
            SelectScrolled(c.clientWidth, c.clientHeight, c.xpos, c.ypos, selection));
        const SetupCorners got = CornersOnEnter();
        EXPECT_EQ(Real(got.minX), c.minX) << got.minX;
        EXPECT_EQ(Real(got.maxX), c.maxX) << got.maxX;
        EXPECT_EQ(Real(got.minY), c.minY) << got.minY;
        EXPECT_EQ(Real(got.maxY), c.maxY) << got.maxY;
        win.reset();
    }
}

TEST_F(SelectionTest, MiddleClickAndEnterOpenTheSetUp) {
    OpenMain();
    for (bool middle : {true, false}) {
        driver.PressKey(*win, platform::Key::f4);
        if (middle)
            Click(MouseEvent::middleDown, MouseEvent::middleUp);
        else
            driver.PressKey(*win, platform::Key::enter);
        EXPECT_TRUE(win->Selection().select.IsNull()) << "the set-up takes the selection";
    }
    EXPECT_EQ(driver.DialogCaptions(),
              (std::vector<std::string>{"Computation Setup", "Computation Setup"}));
    // Without a selection neither does anything.
    Click(MouseEvent::middleDown, MouseEvent::middleUp);
    driver.PressKey(*win, platform::Key::enter);
    EXPECT_EQ(driver.DialogCaptions().size(), 2u);
}

TEST_F(SelectionTest, ProbeShowsTheCountUnderTheCursorWhileTheButtonIsHeld) {
    OpenMain();
    // MAIN is 320 x 240 at (160, 120); its columns step by 3/320 from -2, its rows by 2.25/240
    // down from 1.125. Row 120 is the real axis.
    const int cx = win->ClientRect().Width();
    const Rect probeRect{cx - 10 - 5 * win->Scroll().cxcaps, 10, cx - 10, 30};
    const int w = probeRect.Width(), h = probeRect.Height();
    auto count = [](long double re, long double im) {
        return std::to_string(EscapeCount(re, im, 49, 0));
    };
    const struct {
        int x, y;
        std::string text;
    } points[] = {
        {160 + 310, 120 + 120, count(-2 + 3 * 310 / 320.0L, 0)},
        {160 + 300, 120 + 40, count(-2 + 3 * 300 / 320.0L, 1.125L - 2.25L * 40 / 240)},
        {160 + 160, 120 + 120, "49"},  // the cardioid: the image's largest count
        {100, 240, ""},                // the margin: off the image
        {160 + 320, 240, ""},          // one past the last column
    };
    driver.Mouse(*win, MouseEvent::leftDown, points[0].x, points[0].y);
    EXPECT_EQ(win->Selection().proberect, probeRect);
    EXPECT_EQ(ProbePixels(), Field(w, h, points[0].text));
    for (const auto& p : points) {
        driver.Mouse(*win, MouseEvent::move, p.x, p.y, platform::kMkLButton);
        EXPECT_EQ(ProbePixels(), Field(w, h, p.text)) << p.x << ", " << p.y;
    }
    // A move without the button held leaves it as it is, and the selection the drag draws.
    const Rect drawn = win->Selection().select;
    driver.Mouse(*win, MouseEvent::move, points[0].x, points[0].y);
    EXPECT_EQ(ProbePixels(), Field(w, h, ""));
    EXPECT_EQ(win->Selection().select, drawn);

    driver.Mouse(*win, MouseEvent::leftUp, 10, 10);
    EXPECT_FALSE(win->Selection().probeshown);
    EXPECT_EQ(win->Probe(), nullptr);
    driver.PressKey(*win, platform::Key::escape);  // the selection the drag made

    // Released outside the window: no release arrives, the probe stays until the next one.
    driver.Mouse(*win, MouseEvent::leftDown, points[0].x, points[0].y);
    ASSERT_NE(win->Probe(), nullptr);
    driver.Mouse(*win, MouseEvent::leftDown, points[1].x, points[1].y);
    EXPECT_EQ(ProbePixels(), Field(w, h, points[1].text));
    driver.Mouse(*win, MouseEvent::leftUp, points[1].x, points[1].y);
    EXPECT_EQ(win->Probe(), nullptr);
    EXPECT_FALSE(win->Selection().probeshown);
}

TEST_F(SelectionTest, NoSelectionOverAShownComputationButTheProbeWorks) {
    OpenMain();
    driver.PressKey(*win, platform::Key::f4);
    driver.AnswerDialog(Fill({{IDC_NEWNAME, "BUSY"}, {IDC_HSIZE, "640"}, {IDC_VSIZE, "480"}},
                             {{IDC_BACKGROUND, false}}));
    driver.PressKey(*win, platform::Key::enter);
    ASSERT_TRUE(win->Job().active);
    ASSERT_TRUE(win->ComputationShown());
    const auto before = Screen();
    driver.PressKey(*win, platform::Key::f4);
    driver.Mouse(*win, MouseEvent::move, 300, 200);
    EXPECT_TRUE(win->Selection().select.IsNull());
    EXPECT_EQ(Screen(), before);

    driver.Mouse(*win, MouseEvent::leftDown, 320, 240);
    EXPECT_TRUE(win->Selection().probeshown);
    EXPECT_NE(win->Probe(), nullptr);
    driver.Mouse(*win, MouseEvent::leftUp, 320, 240);
    EXPECT_EQ(win->Probe(), nullptr);
}

// MAIN is 320 x 240 at (160, 120) of the 640 x 480 client area, its pixels square: a drawn
// selection keeps its 4:3.
TEST_F(SelectionTest, DragDrawsAnOutlineAtTheImageAspectOnBothDisplays) {
    const struct {
        const char* what;
        int fromX, fromY, toX, toY;
        Rect want;
    } drags[] = {
        {"down and right", 200, 150, 280, 200, {200, 150, 280, 210}},
        {"up and left", 400, 300, 340, 290, {340, 255, 400, 300}},
        {"steep", 300, 200, 310, 260, {300, 200, 380, 260}},
        {"too short: only the probe", 300, 200, 302, 203, {}},
    };
    for (platform::DisplayKind kind :
         {platform::DisplayKind::palette, platform::DisplayKind::direct}) {
        win.reset();
        platform::SetDisplayKind(kind);
        OpenMain();
        const auto before = Screen();
        for (const auto& d : drags) {
            SCOPED_TRACE(d.what);
            driver.Mouse(*win, MouseEvent::leftDown, d.fromX, d.fromY);
            EXPECT_TRUE(win->Selection().probeshown);
            driver.Mouse(*win, MouseEvent::move, (d.fromX + d.toX) / 2, (d.fromY + d.toY) / 2,
                         platform::kMkLButton);
            driver.Mouse(*win, MouseEvent::move, d.toX, d.toY, platform::kMkLButton);
            driver.Mouse(*win, MouseEvent::leftUp, d.toX, d.toY);
            EXPECT_EQ(win->Selection().select, d.want);
            EXPECT_FALSE(win->Selection().probeshown);
            EXPECT_TRUE(ShowsOutlined(before, d.want));
            driver.PressKey(*win, platform::Key::escape);
            EXPECT_EQ(Screen(), before);
        }
    }
}

TEST_F(SelectionTest, DrawnSelectionMovesAndResizesByDraggingAndOpensTheSetUp) {
    OpenMain();
    const auto before = Screen();
    auto drag = [&](int x0, int y0, int x1, int y1) {
        driver.Mouse(*win, MouseEvent::leftDown, x0, y0);
        driver.Mouse(*win, MouseEvent::move, x1, y1, platform::kMkLButton);
        driver.Mouse(*win, MouseEvent::leftUp, x1, y1);
    };
    drag(200, 150, 280, 200);
    ASSERT_EQ(win->Selection().select, (Rect{200, 150, 280, 210}));
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        Rect want;
    } steps[] = {
        {"moved from inside", 240, 180, 260, 190, {220, 160, 300, 220}},
        {"its bottom right corner", 298, 218, 340, 240, {220, 160, 340, 250}},
        {"its top left corner, across the other", 221, 161, 400, 260, {340, 250, 400, 295}},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        drag(st.x0, st.y0, st.x1, st.y1);
        EXPECT_EQ(win->Selection().select, st.want);
        EXPECT_FALSE(win->Selection().probeshown);
        EXPECT_TRUE(ShowsOutlined(before, st.want));
    }
    // A drawn selection does not follow the cursor as F4's does.
    driver.Mouse(*win, MouseEvent::move, 100, 100);
    EXPECT_EQ(win->Selection().select, steps[2].want);

    // A double click opens the set-up with it; a press outside starts afresh.
    driver.Mouse(*win, MouseEvent::leftDown, 370, 270);
    driver.Mouse(*win, MouseEvent::leftUp, 370, 270);
    driver.Mouse(*win, MouseEvent::leftDoubleClick, 370, 270);
    driver.Mouse(*win, MouseEvent::leftUp, 370, 270);
    EXPECT_EQ(driver.DialogCaptions(), std::vector<std::string>{"Computation Setup"});
    EXPECT_TRUE(win->Selection().select.IsNull());
    drag(200, 150, 280, 200);
    driver.Mouse(*win, MouseEvent::leftDown, 100, 100);
    EXPECT_TRUE(win->Selection().select.IsNull());
    EXPECT_TRUE(win->Selection().probeshown);
    driver.Mouse(*win, MouseEvent::leftUp, 100, 100);
    EXPECT_EQ(Screen(), before);
}

TEST_F(SelectionTest, TheNextZoomIsPlannedWhileOneComputesUnseen) {
    OpenMain();
    auto zoom = [&](const char* name, int x0, int y0) {
        driver.Mouse(*win, MouseEvent::leftDown, x0, y0);
        driver.Mouse(*win, MouseEvent::move, x0 + 40, y0 + 30, platform::kMkLButton);
        driver.Mouse(*win, MouseEvent::leftUp, x0 + 40, y0 + 30);
        ASSERT_FALSE(win->Selection().select.IsNull()) << name;
        driver.AnswerDialog(Fill({{IDC_NEWNAME, name}, {IDC_HSIZE, "32"}, {IDC_VSIZE, "24"}}));
        driver.PressKey(*win, platform::Key::enter);
    };
    zoom("FIRST", 200, 150);
    ASSERT_TRUE(win->Job().active);
    zoom("SECOND", 300, 250);
    zoom("THIRD", 180, 300);
    EXPECT_EQ(win->Job().header.Name(), "FIRST");
    EXPECT_EQ(win->PlannedCount(), 2u);
    EXPECT_EQ(win->StatusText(), "THIRD starts when FIRST is finished");

    // One after the other, as the titles' progress shows. FIRST opens (the user stayed on MAIN);
    // the later ones, selected on MAIN, are then offered.
    RunUntilDone();
    auto firstTitleWith = [&](const char* name) {
        const auto& t = driver.Titles();
        return std::find_if(
                   t.begin(), t.end(),
                   [&](const std::string& s) { return s.find(name) != std::string::npos; }) -
               t.begin();
    };
    EXPECT_LT(firstTitleWith("(FIRST"), firstTitleWith("(SECOND"));
    EXPECT_LT(firstTitleWith("(SECOND"), firstTitleWith("(THIRD"));
    EXPECT_LT(firstTitleWith("(THIRD"), static_cast<long>(driver.Titles().size()));
    EXPECT_EQ(win->DisplayedImage().BaseName(), "FIRST");
    EXPECT_EQ(win->StatusText(), "THIRD is finished: Shift+F2 opens it");
    for (const char* name : {"FIRST.ZIM", "SECOND.ZIM", "THIRD.ZIM"})
        EXPECT_TRUE(Exists(name)) << name;
    EXPECT_EQ(win->PlannedCount(), 0u);
    EXPECT_TRUE(driver.Messages().empty());
}

}  // namespace
