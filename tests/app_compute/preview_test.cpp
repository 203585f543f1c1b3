// The preview of a selection: the job's counts at screen resolution on every core, a lower depth
// only to keep its time, shown beside the selection and gone with it.
#include "app/preview.h"
#include "compute/kernel.h"
#include "compute_fixture.h"

using namespace compute_testing;
using platform::MouseEvent;
using platform::Rect;

namespace {

// Across the cardioid's edge and the period-2 disc, so that every way of counting is met.
PreviewRegion Seahorse(int w, int h, std::uint16_t limit) {
    PreviewRegion g;
    g.minX = -1.3L;
    g.maxY = 0.45L;
    g.stepX = 1.1L / w;
    g.stepY = 0.8L / h;
    g.width = w;
    g.height = h;
    g.limit = limit;
    return g;
}

TEST(Preview, CountsArePixelCountsOnAnyNumberOfThreads) {
    const PreviewRegion g = Seahorse(70, 23, 300);  // a row longer than one kernel call
    for (unsigned threads : {1u, 5u, 64u}) {
        const std::vector<std::uint16_t> counts = RegionCounts(g, 300, threads);
        ASSERT_EQ(counts.size(), 70u * 23u);
        for (int r = 0; r < g.height; ++r) {
            for (int c = 0; c < g.width; ++c) {
                const long double x = g.minX + g.stepX * c;
                const long double y = g.maxY - g.stepY * r;
                ASSERT_EQ(counts[static_cast<std::size_t>(r) * 70 + c], PixelCount(x, y, 300, 0))
                    << threads << " threads, pixel " << c << ", " << r;
            }
        }
    }
}

TEST(Preview, ADepthIsLoweredOnlyToKeepTheBudget) {
    const PreviewRegion g = Seahorse(40, 30, 20000);
    const PreviewCounts roomy = ComputePreview(g, 4, std::chrono::seconds(100));
    EXPECT_EQ(roomy.depth, 20000);
    EXPECT_EQ(roomy.counts, RegionCounts(g, 20000, 1));
    const PreviewCounts tight = ComputePreview(g, 4, std::chrono::microseconds(0));
    EXPECT_EQ(tight.depth, 16);
    EXPECT_EQ(tight.counts, RegionCounts(g, 16, 1));
    EXPECT_TRUE(ComputePreview(Seahorse(0, 5, 50), 4, std::chrono::seconds(1)).counts.empty());
}

class PreviewWindowTest : public ComputeTest {};

TEST_F(PreviewWindowTest, ADrawnSelectionIsPreviewedInItsColoursUntilItGoes) {
    OpenMain();  // MAIN 320 x 240 at (160, 120), depth 50
    driver.Mouse(*win, MouseEvent::leftDown, 200, 150);
    driver.Mouse(*win, MouseEvent::move, 280, 210, platform::kMkLButton);
    driver.RunIdle(1);
    EXPECT_EQ(win->Preview(), nullptr) << "not while the button is held";
    driver.Mouse(*win, MouseEvent::leftUp, 280, 210);
    driver.RunIdle(1);
    const platform::ChildWindow* p = win->Preview();
    ASSERT_NE(p, nullptr);
    // In a lower corner, in the selection's proportions.
    const Rect place = p->WindowRect();
    EXPECT_EQ(place.bottom, 470);
    EXPECT_LT(std::abs(place.Width() * 3 - place.Height() * 4), 4);
    ASSERT_EQ(win->PreviewDepth(), 50);

    // Each pixel coloured as the image colours that count.
    const Rect sel = win->Selection().select;
    const long double x0 = win->PixelToReal(sel.left), y0 = win->PixelToImag(sel.top);
    const long double sx = (win->PixelToReal(sel.right) - x0) / place.Width();
    const long double sy = (y0 - win->PixelToImag(sel.bottom)) / place.Height();
    const auto lookup = win->Colors().colortable.Lookup();
    auto& fb = const_cast<platform::ChildWindow*>(p)->ClientArea();
    for (int y = 0; y < place.Height(); y += 7) {
        for (int x = 0; x < place.Width(); x += 5) {
            const std::uint16_t c = PixelCount(x0 + sx * x, y0 - sy * y, 50, 0);
            ASSERT_EQ(fb.Pixel(x, y), lookup[win->Colors().colortable.CellOf(c)])
                << x << ", " << y << " count " << c << " fb " << fb.Width() << "x" << fb.Height();
        }
    }

    // It stays while the set-up is open, and goes with the selection.
    bool shownInSetup = false;
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog&) { shownInSetup = win->Preview(); })
                            .Press(platform::kIdCancel));
    driver.PressKey(*win, platform::Key::enter);
    EXPECT_TRUE(shownInSetup);
    EXPECT_EQ(win->Preview(), nullptr);
    driver.PressKey(*win, platform::Key::f4);
    driver.RunIdle(1);
    EXPECT_NE(win->Preview(), nullptr) << "F4's selection too";
    driver.PressKey(*win, platform::Key::escape);
    EXPECT_EQ(win->Preview(), nullptr);
}

}  // namespace
