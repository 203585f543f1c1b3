// The window follows what it shows: scroll ranges on every change of the shown image, the title
// when no image is shown, the mouse wheel.
#include <QApplication>
#include <QWidget>

#include "compute_fixture.h"

using namespace compute_testing;
using platform::ScrollBarId;

namespace {

class FollowTest : public ComputeTest {
  protected:
    std::pair<int, int> Ranges() {
        driver.ProcessEvents();
        EXPECT_EQ(win->ScrollBarVisible(ScrollBarId::horizontal), win->Scroll().xmax > 0);
        EXPECT_EQ(win->ScrollBarVisible(ScrollBarId::vertical), win->Scroll().ymax > 0);
        return {win->Scroll().xmax, win->Scroll().ymax};
    }
    // The ranges a w x h image needs in the client area as it is now (bars take their room).
    std::pair<int, int> For(int w, int h) const {
        const platform::Rect c = win->ClientRect();
        return {std::max(0, (w - c.Width()) / 8), std::max(0, (h - c.Height()) / 8)};
    }
    void OpenImage(const std::string& name) {
        driver.AnswerFileDialog({true, "C:\\ZELTO", {name}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENIMAGE));
    }
    void SetImagePath(const std::string& path) {
        driver.AnswerDialog(
            platform::DialogScript().SetText(IDC_IMAGEPATH, path).Key(platform::Key::enter));
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SETIMAGEPATH));
    }
};

}  // namespace

TEST_F(FollowTest, EveryChangeOfTheShownImageRecomputesTheScrollRanges) {
    using R = std::pair<int, int>;
    // A client area of 200 x 160; ranges are (image - client) / 8.
    Put("BIG.ZIM", MainImage(400, 320));
    Put("BIG.CLR", ColorFile());
    OpenMain(64, 48, 200, 160);
    const R none{0, 0};
    EXPECT_EQ(Ranges(), none);

    // A shown computation of 296 x 216 has its own ranges, while it runs and once it is the
    // displayed image.
    driver.AnswerDialog(
        Fill({{IDC_NEWNAME, "WIDE"}, {IDC_HSIZE, "296"}, {IDC_VSIZE, "216"}, {IDC_DEPTH, "20"}},
             {{IDC_BACKGROUND, false}}));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));
    ASSERT_TRUE(win->ComputationShown());
    EXPECT_EQ(Ranges(), For(296, 216));
    RunUntilDone();
    EXPECT_EQ(win->DisplayedImage().BaseName(), "WIDE");
    EXPECT_EQ(Ranges(), For(296, 216));
    // The wheel scrolls it at once.
    driver.Wheel(*win, 0, -120);
    EXPECT_GT(win->Scroll().ypos, 0);

    OpenImage("BIG.ZIM");
    EXPECT_EQ(Ranges(), For(400, 320));
    OpenImage("MAIN.ZIM");
    EXPECT_EQ(Ranges(), none);
    OpenImage("BIG.ZIM");
    // A failed open shows no image: no ranges, and the program's name as the title.
    OpenImage("NONE.ZIM");
    EXPECT_EQ(Ranges(), none);
    EXPECT_EQ(win->Title(), "Zelto");

    const auto d = tmp.Path() / "d";
    std::filesystem::create_directories(d / "IMAGES");
    std::filesystem::create_directories(d / "EMPTY");
    platform::SetDriveRoot('D', d.string());
    testing_support::WriteBytes(d / "IMAGES" / "MAIN.ZIM", MainImage(400, 200));
    testing_support::WriteBytes(d / "IMAGES" / "MAIN.CLR", ColorFile());
    SetImagePath("D:\\IMAGES");
    EXPECT_EQ(win->Title(), "MAIN");
    EXPECT_EQ(Ranges(), For(400, 200));
    SetImagePath("D:\\EMPTY");
    EXPECT_FALSE(win->DisplayedImage().IsOpen());
    EXPECT_EQ(Ranges(), none);
    EXPECT_EQ(win->Title(), "Zelto");
}

TEST_F(FollowTest, BarsGoOnceTheImageFitsTheRoomTheyTake) {
    // Shown for a window too small for MAIN, the bars would keep themselves by their own room
    // when the window grows to hold the image without them (as the first window does).
    OpenMain(400, 320, 200, 160);
    ASSERT_TRUE(win->ScrollBarVisible(ScrollBarId::vertical));
    ASSERT_TRUE(win->ScrollBarVisible(ScrollBarId::horizontal));
    const int bw = win->ScrollBarWidget(ScrollBarId::vertical)->width();
    const int bh = win->ScrollBarWidget(ScrollBarId::horizontal)->height();
    QWidget* frame = win->ClientWidget()->window();
    const platform::Rect c = win->ClientRect();
    frame->resize(frame->width() + (400 - bw) - c.Width(),
                  frame->height() + (320 - bh) - c.Height());
    EXPECT_EQ(Ranges(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(win->ClientRect().Width(), 400);
    EXPECT_EQ(win->ClientRect().Height(), 320);
}

TEST_F(FollowTest, TheWheelScrollsAsTheArrowsDo) {
    OpenMain(1000, 1000, 200, 160);
    const int lines = std::max(1, QApplication::wheelScrollLines());
    struct Turn {
        const char* what;
        int dx, dy;
        bool shift;
        int x, y;  // positions after the turn
    } turns[] = {
        {"down a notch", 0, -120, false, 0, lines},
        {"half a notch waits", 0, -60, false, 0, lines},
        {"the other half scrolls", 0, -60, false, 0, 2 * lines},
        {"up a notch", 0, 120, false, 0, lines},
        {"shift turns it sideways", 0, -120, true, lines, lines},
        {"a sideways wheel", -240, 0, false, 3 * lines, lines},
        {"back left", 120, 0, false, 2 * lines, lines},
        {"far up stops at the top", 0, 120 * 100, false, 2 * lines, 0},
    };
    for (const auto& t : turns) {
        driver.Wheel(*win, t.dx, t.dy, t.shift);
        EXPECT_EQ(win->Scroll().xpos, t.x) << t.what;
        EXPECT_EQ(win->Scroll().ypos, t.y) << t.what;
        EXPECT_EQ(win->GetScrollPos(ScrollBarId::horizontal), t.x) << t.what;
        EXPECT_EQ(win->GetScrollPos(ScrollBarId::vertical), t.y) << t.what;
    }
    // The scrolled pixels are the image's: the same as scrolling with the bar's arrows.
    const auto wheeled = Screen();
    driver.Wheel(*win, 0, 120 * 100);
    driver.Wheel(*win, 120 * 100, 0);
    for (int i = 0; i < 2 * lines; ++i)
        driver.ScrollBar(*win, ScrollBarId::horizontal, platform::kLineDown);
    EXPECT_EQ(Screen(), wheeled);

    // The full-screen view shows the middle of the image and cannot scroll: the wheel leaves it.
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_ZOOM));
    const auto zoomed = Screen();
    driver.Wheel(*win, 0, -120 * 4);
    driver.Wheel(*win, 0, -120 * 4, true);
    EXPECT_EQ(win->Scroll().xpos, 2 * lines);
    EXPECT_EQ(win->Scroll().ypos, 0);
    EXPECT_EQ(Screen(), zoomed);
}

TEST_F(FollowTest, FileDialogsSayWhenTheImageDirectoryIsGone) {
    OpenMain(64, 48);
    // The image directory chosen while it was there, and removed since.
    std::filesystem::create_directories(tmp.OnC("GONE"));
    SetImagePath("C:\\GONE");
    std::filesystem::remove(tmp.OnC("GONE"));
    driver.AnswerFileDialog({false, "", {}});
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENIMAGE));
    ASSERT_FALSE(driver.FileDialogs().empty());
    EXPECT_EQ(driver.FileDialogs().back().params.initialDir, "C:\\GONE");
    ASSERT_FALSE(driver.Messages().empty());
    EXPECT_EQ(driver.Messages().back().text, "The directory C:\\GONE does not exist.");
}
