// What the window shows when a computation it started finishes: the zoom itself when the user is
// still on its image, an offer otherwise, and the displayed image again after it was recomputed.
#include "compute_fixture.h"

using namespace compute_testing;
using platform::Rect;

namespace {

// Drives zooms and a redo to their end and checks which image the window then displays. StartZoom
// leaves a job running out of view, and what the test does before RunUntilDone decides the result:
// if the window is still in the image view of the same image, the zoom opens; otherwise the status
// line offers it and Shift+F2 opens it.
class FinishedTest : public ComputeTest {
  protected:
    void StartZoom(const char* name) {
        win->DrawSelection(Rect{200, 150, 280, 210});
        driver.AnswerDialog(Fill({{IDC_NEWNAME, name}, {IDC_HSIZE, "32"}, {IDC_VSIZE, "24"}}));
        driver.PressKey(*win, platform::Key::enter);
        // A failed ASSERT only leaves this helper; the calling test runs on.
        ASSERT_TRUE(win->Job().active);
        ASSERT_FALSE(win->ComputationShown());
    }
};

TEST_F(FinishedTest, RecomputingTheDisplayedImageShowsTheNewOne) {
    OpenMain();
    driver.AnswerDialog(Fill({{IDC_NEWNAME, "MAIN"}, {IDC_HSIZE, "64"}, {IDC_VSIZE, "48"}}));
    driver.ChooseMenu(*win, IDM_REDO);  // Yes to replacing MAIN
    ASSERT_EQ(driver.Messages().size(), 1u);
    ASSERT_TRUE(win->Job().active);
    // Unlike a zoom, a redo under the displayed name is shown while it runs.
    EXPECT_TRUE(win->ComputationShown()) << "its old pixels are going";
    RunUntilDone();
    // Repaint in full before the capture, as it is compared below with the screen of a newly
    // started window.
    win->Invalidate(true);
    const auto shown = Screen();
    EXPECT_EQ(win->DisplayedImage().Width(), 64u);
    EXPECT_EQ(win->Title(), "MAIN");

    // What a fresh start on the new files shows.
    win.reset();
    Start();
    StartUp();
    ASSERT_TRUE(win->DisplayedImage().IsOpen());
    EXPECT_EQ(Screen(), shown);
}

TEST_F(FinishedTest, AZoomFinishedAfterTheUserMovedOnIsOfferedAndOpenedByItsKey) {
    Put("OTHER.ZIM", MainImage(40, 30));
    Put("OTHER.CLR", ColorFile());
    OpenMain();
    StartZoom("NEAR");
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"OTHER.ZIM"}});
    driver.PressKey(*win, platform::Key::f2);
    RunUntilDone();
    EXPECT_EQ(win->DisplayedImage().BaseName(), "OTHER");
    EXPECT_EQ(win->StatusText(), "NEAR is finished: Shift+F2 opens it");
    EXPECT_TRUE(win->MenuItemEnabled(IDM_OPENFINISHED));

    driver.PressKey(*win, platform::Key::shiftF2);
    EXPECT_EQ(win->DisplayedImage().BaseName(), "NEAR");
    EXPECT_EQ(win->Title(), "NEAR");
    EXPECT_EQ(win->StatusText(), "");
    EXPECT_FALSE(win->MenuItemEnabled(IDM_OPENFINISHED));
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(FinishedTest, OnlyTheImageViewOfItsImageCountsAsStaying) {
    OpenMain();
    StartZoom("DATA");
    // MAIN stays displayed, but as data, and that alone turns the finished zoom into an offer.
    driver.ChooseMenu(*win, IDM_VIEWDATA);
    RunUntilDone();
    EXPECT_EQ(win->DisplayedImage().BaseName(), "MAIN");
    EXPECT_EQ(win->StatusText(), "DATA is finished: Shift+F2 opens it");

    // DATA is still on offer here, which must not keep the next zoom from opening itself.
    driver.ChooseMenu(*win, IDM_VIEWIMAGE);
    StartZoom("STAY");
    RunUntilDone();
    EXPECT_EQ(win->DisplayedImage().BaseName(), "STAY");
    EXPECT_EQ(win->Title(), "STAY");
}

}  // namespace
