// A deep image in the window: computed after the warning, named deep in the title, its full
// corners offered by Redo and by a selection inside it; and the nearest minibrot's region.
#include <mpfr.h>

#include "compute/coordinates.h"
#include "compute/setup.h"
#include "compute_fixture.h"

using namespace compute_testing;

namespace {

// a <= b as numbers, the texts read in full.
bool NotAbove(const std::string& a, const std::string& b) {
    mpfr_t x, y;
    mpfr_inits2(1024, x, y, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(x, a.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(y, b.c_str(), 10, MPFR_RNDN);
    const bool out = mpfr_lessequal_p(x, y) != 0;
    mpfr_clears(x, y, static_cast<mpfr_ptr>(nullptr));
    return out;
}

// base + k * step, exactly, as a decimal text.
std::string Plus(const std::string& base, long k, const char* step) {
    mpfr_t x, d;
    mpfr_inits2(1024, x, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(x, base.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(d, step, 10, MPFR_RNDN);
    mpfr_mul_si(d, d, k, MPFR_RNDN);
    mpfr_add(x, x, d, MPFR_RNDN);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.90Rf", x);
    std::string out = text;
    mpfr_free_str(text);
    mpfr_clears(x, d, static_cast<mpfr_ptr>(nullptr));
    return out;
}

// The text is base + k * step to a thousandth of the step.
::testing::AssertionResult IsPixel(const std::string& text, const std::string& base, long k,
                                   const char* step) {
    mpfr_t got, want, tolerance;
    mpfr_inits2(1024, got, want, tolerance, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(got, text.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(want, Plus(base, k, step).c_str(), 10, MPFR_RNDN);
    mpfr_set_str(tolerance, step, 10, MPFR_RNDN);
    mpfr_div_ui(tolerance, tolerance, 1000, MPFR_RNDN);
    mpfr_sub(got, got, want, MPFR_RNDN);
    mpfr_abs(got, got, MPFR_RNDN);
    const bool near = mpfr_lessequal_p(got, tolerance) != 0;
    mpfr_clears(got, want, tolerance, static_cast<mpfr_ptr>(nullptr));
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << text << " is not " << base << " + " << k << " x " << step;
}

// A deep MAIN of width x height shown in a window of cx x cy: its full corners in MAIN.ZXY, its
// header's their 80-bit rounding.
// The period-3 minibrot's nucleus on the real axis.
const char* const kPeriodThreeNucleus =
    "-1.7548776662466927600495088963585286918946066177727931439892839706460806551280811";

// The set-up's answer that finds it pre-filled with a region about the period-3 minibrot (and
// cancels); *shown says that it opened.
platform::DialogScript AboutThePeriodThreeMinibrot(bool* shown) {
    return platform::DialogScript()
        .Inspect([shown](platform::Dialog& d) {
            *shown = true;
            const std::string nucleus = kPeriodThreeNucleus;
            EXPECT_TRUE(NotAbove(d.GetItemText(IDC_MINX), nucleus));
            EXPECT_TRUE(NotAbove(nucleus, d.GetItemText(IDC_MAXX)));
            EXPECT_TRUE(NotAbove(d.GetItemText(IDC_MINY), "0"));
            EXPECT_TRUE(NotAbove("0", d.GetItemText(IDC_MAXY)));
            EXPECT_TRUE(NotAbove("-1.8", d.GetItemText(IDC_MINX)));
            EXPECT_TRUE(NotAbove(d.GetItemText(IDC_MAXX), "-1.7"));
        })
        .Press(platform::kIdCancel);
}

class DeepMainTest : public ComputeTest {
  protected:
    void OpenDeepMain(unsigned width, unsigned height, int cx, int cy,
                      const FullCoordinates& corners) {
        char texts[4][ImageHeader::kTextSize] = {};
        const std::string* full[4] = {&corners.minX, &corners.maxX, &corners.minY, &corners.maxY};
        for (int i = 0; i < 4; ++i)
            FormatCoordinate(texts[i], RoundedCoordinate(*full[i]));
        const std::string zxy = FormatCoordinatesFile(corners);
        Put("MAIN.ZXY", {zxy.begin(), zxy.end()});
        OpenMain(width, height, cx, cy, Region{texts[0], texts[1], texts[2], texts[3]});
        ASSERT_EQ(win->Title(), "MAIN (deep)");
    }
};

}  // namespace

// Inside a deep image, a selection's corners are those of the pixels under it, wherever the view
// is scrolled or centred, in the image's own precision: pixels 1e-40 apart, which 80-bit numbers
// cannot tell apart.
TEST_F(DeepMainTest, TheSetUpTakesTheFullCornersOfThePixelsSelectedAtAnyScroll) {
    const char* kStep = "1e-40";
    const std::string left = "-0.75", bottom = "0.1";
    const platform::Rect selection{100, 80, 260, 200};
    const struct {
        const char* what;
        unsigned width, height;  // of the image, in a window of 654 x 494 less its scroll bars
        int clientWidth, clientHeight;
        int xpos, ypos;
        long firstColumn, lastColumn, firstRow, lastRow;  // the selection's edges in the image
    } cases[] = {
        {"unscrolled", 1024, 768, 640, 480, 0, 0, 100, 260, 80, 200},
        {"scrolled right", 1024, 768, 640, 480, 10, 0, 180, 340, 80, 200},
        {"scrolled right to the end", 1024, 768, 640, 480, 48, 0, 484, 644, 80, 200},
        {"scrolled both ways", 1024, 768, 640, 480, 48, 36, 484, 644, 368, 488},
        // 384 high: centred 48 pixels down, scrolled right only.
        {"centred down, scrolled right", 1024, 384, 654, 480, 3, 0, 124, 284, 32, 152},
        // 512 wide: centred 64 pixels in from the left, scrolled down only.
        {"centred across, scrolled down", 512, 768, 640, 494, 0, 5, 36, 196, 120, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long w = static_cast<long>(c.width), h = static_cast<long>(c.height);
        const std::string top = Plus(bottom, h, kStep);
        ASSERT_NO_FATAL_FAILURE(OpenDeepMain(
            c.width, c.height, 654, 494, FullCoordinates{left, bottom, Plus(left, w, kStep), top}));
        ASSERT_NO_FATAL_FAILURE(
            SelectScrolled(c.clientWidth, c.clientHeight, c.xpos, c.ypos, selection));
        const SetupCorners got = CornersOnEnter();
        EXPECT_TRUE(IsPixel(got.minX, left, c.firstColumn, kStep));
        EXPECT_TRUE(IsPixel(got.maxX, left, c.lastColumn, kStep));
        EXPECT_TRUE(IsPixel(got.maxY, top, -c.firstRow, kStep));
        EXPECT_TRUE(IsPixel(got.minY, top, -c.lastRow, kStep));
        win.reset();
    }
}

namespace {

struct MinibrotCase {
    const char* name;
    int xpos, ypos;
    platform::Rect selection;  // 16 x 16 pixels
    bool found;
};

class DeepMinibrotTest : public DeepMainTest, public ::testing::WithParamInterface<MinibrotCase> {};

}  // namespace

// Nearest Minibrot looks about the pixels selected in a scrolled deep image: the period-3
// nucleus lies at column 600 and row 200 of an image of pixels 1e-30 apart, so a selection over
// it finds its minibrot and the same selection with the view scrolled elsewhere finds none.
TEST_P(DeepMinibrotTest, NearestMinibrotLooksAboutThePixelsSelected) {
    const MinibrotCase& c = GetParam();
    const char* kStep = "1e-30";
    const std::string nucleus = kPeriodThreeNucleus;
    ASSERT_NO_FATAL_FAILURE(
        OpenDeepMain(1024, 768, 654, 494,
                     FullCoordinates{Plus(nucleus, -600, kStep), Plus("0", -568, kStep),
                                     Plus(nucleus, 424, kStep), Plus("0", 200, kStep)}));
    ASSERT_NO_FATAL_FAILURE(ScrollTo(c.xpos, c.ypos));
    win->DrawSelection(c.selection);
    const std::size_t messages = driver.Messages().size();
    bool shown = false;
    driver.AnswerDialog(AboutThePeriodThreeMinibrot(&shown));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_NEARESTMINIBROT));
    EXPECT_EQ(shown, c.found);
    const std::string said =
        driver.Messages().size() > messages ? driver.Messages().back().text : std::string();
    EXPECT_EQ(said.substr(0, 17), c.found ? "" : "No minibrot found") << said;
}

// The nucleus shows at (600 - 8 * xpos, 200 - 8 * ypos).
INSTANTIATE_TEST_SUITE_P(
    Scrolled, DeepMinibrotTest,
    ::testing::Values(MinibrotCase{"Right", 10, 0, {512, 192, 528, 208}, true},
                      MinibrotCase{"FurtherRight", 30, 0, {352, 192, 368, 208}, true},
                      MinibrotCase{"BothWays", 30, 5, {352, 152, 368, 168}, true},
                      MinibrotCase{"AwayFromTheSelection", 30, 0, {512, 192, 528, 208}, false}),
    [](const auto& p) { return std::string(p.param.name); });

namespace {

// The set-up of a 16 x 12 image 1e-20 wide, past what 80-bit numbers tell apart, confirmed.
platform::DialogScript PastTheEdge(const std::string& name) {
    platform::DialogScript s;
    s.SetText(IDC_NEWNAME, name)
        .SetText(IDC_DEPTH, "300")
        .SetText(IDC_HSIZE, "16")
        .SetText(IDC_VSIZE, "12")
        .SetText(IDC_MINX, "-0.50000000000000000000500")
        .SetText(IDC_MAXX, "-0.49999999999999999999500")
        .SetText(IDC_MINY, "0.6020539589222138679220")
        .SetText(IDC_MAXY, "0.6020539589222138679227")
        .Check(IDC_BACKGROUND, false)
        .Press(platform::kIdOk);
    return s;
}

}  // namespace

TEST_F(ComputeTest, ADeepImageShowsAsDeepAndGivesItsFullCorners) {
    OpenMain(64, 48);
    driver.AnswerMessageBox(platform::kIdOk);
    driver.AnswerDialog(PastTheEdge("DEEP"));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));
    ASSERT_FALSE(driver.Messages().empty());
    EXPECT_NE(driver.Messages().back().text.find("deep mode"), std::string::npos);
    RunUntilDone();
    EXPECT_EQ(win->Title(), "DEEP (deep)");
    ASSERT_TRUE(Exists("DEEP.ZXY"));
    const auto text = ReadBytes(OnZelto("DEEP.ZXY"));
    const std::optional<FullCoordinates> corners =
        ParseCoordinatesFile(std::string(text.begin(), text.end()));
    ASSERT_TRUE(corners.has_value());

    // Redo offers the full corners.
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                EXPECT_EQ(d.GetItemText(IDC_MINX), corners->minX);
                                EXPECT_EQ(d.GetItemText(IDC_MAXY), corners->maxY);
                            })
                            .Press(platform::kIdCancel));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));

    // A selection inside it (the image is centred at (312, 234) in the 640 x 480 client):
    // corners inside the image's, apart from each other, in full.
    win->DrawSelection(platform::Rect{313, 235, 317, 238});
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                const std::string x0 = d.GetItemText(IDC_MINX);
                                const std::string x1 = d.GetItemText(IDC_MAXX);
                                const std::string y1 = d.GetItemText(IDC_MAXY);
                                EXPECT_GT(x0.size(), 31u);
                                EXPECT_TRUE(NotAbove(corners->minX, x0)) << x0;
                                EXPECT_TRUE(NotAbove(x1, corners->maxX)) << x1;
                                EXPECT_FALSE(NotAbove(x1, x0)) << x0 << " " << x1;
                                EXPECT_TRUE(NotAbove(y1, corners->maxY)) << y1;
                            })
                            .Press(platform::kIdCancel));
    driver.PressKey(*win, platform::Key::enter);
}

TEST_F(ComputeTest, NearestMinibrotPrefillsTheSetupAboutItsNucleus) {
    // MAIN over [-2, 1] x [-1.125, 1.125] at 64 x 48 in a 640 x 480 client: the image starts at
    // (288, 216), and column 5 is at x = -1.77.
    OpenMain(64, 48);
    win->DrawSelection(platform::Rect{290, 237, 297, 243});
    bool shown = false;
    driver.AnswerDialog(AboutThePeriodThreeMinibrot(&shown));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_NEARESTMINIBROT));
    EXPECT_TRUE(shown) << (driver.Messages().empty() ? "" : driver.Messages().back().text);
}

TEST_F(ComputeTest, TheDeepModeBoxComputesAnEightyBitRegionInDeepModeWithoutAWarning) {
    OpenMain(64, 48);
    const std::size_t before = driver.Messages().size();
    driver.AnswerDialog(Fill({{IDC_NEWNAME, "ASKED"},
                              {IDC_DEPTH, "200"},
                              {IDC_HSIZE, "16"},
                              {IDC_VSIZE, "12"},
                              {IDC_MINX, "-0.75"},
                              {IDC_MAXX, "-0.74"},
                              {IDC_MINY, "0.1"},
                              {IDC_MAXY, "0.1075"}},
                             {{IDC_DEEP, true}, {IDC_BACKGROUND, false}}));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));
    EXPECT_EQ(driver.Messages().size(), before);
    RunUntilDone();
    EXPECT_TRUE(Exists("ASKED.ZXY"));
    EXPECT_EQ(win->Title(), "ASKED (deep)");
}

namespace {

struct KeptDeepCase {
    const char* name;
    bool box;  // the Deep mode box ticked
    const char *minX, *maxX, *minY, *maxY;
};

class DeepKeptTest : public ComputeTest, public ::testing::WithParamInterface<KeptDeepCase> {
  protected:
    // The window started again with a file of the command line.
    void StartWith(const std::string& dosPath) {
        win.reset();
        Start();
        win->OpenOnStart(dosPath);
        StartUp();
        driver.ProcessEvents();
    }
    std::string Text(const std::string& name) {
        const auto bytes = ReadBytes(OnZelto(name));
        return {bytes.begin(), bytes.end()};
    }
};

}  // namespace

// A deep image, whether its size or the box asked for deep mode, stays one: opened again, its
// Redo, its description and its PNG compute it in deep mode from its full corners.
TEST_P(DeepKeptTest, OpenedAgainRedoneDescribedAndFromItsPngItStaysDeep) {
    const KeptDeepCase& c = GetParam();
    const std::string name = c.name;
    OpenMain(64, 48);
    if (!c.box)
        driver.AnswerMessageBox(platform::kIdOk);  // the precision warning
    driver.AnswerDialog(Fill({{IDC_NEWNAME, name},
                              {IDC_DEPTH, "200"},
                              {IDC_HSIZE, "16"},
                              {IDC_VSIZE, "12"},
                              {IDC_MINX, c.minX},
                              {IDC_MAXX, c.maxX},
                              {IDC_MINY, c.minY},
                              {IDC_MAXY, c.maxY}},
                             {{IDC_DEEP, c.box}, {IDC_BACKGROUND, false}}));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));
    RunUntilDone();
    const std::size_t messages = driver.Messages().size();
    const auto zim = ReadBytes(OnZelto(name + ".ZIM"));
    const std::string zxy = Text(name + ".ZXY");
    const std::optional<FullCoordinates> corners = ParseCoordinatesFile(zxy);
    ASSERT_TRUE(corners.has_value());
    driver.ChooseMenu(*win, IDM_WRITEDESC);
    driver.ChooseMenu(*win, IDM_WRITEPNG);
    ASSERT_TRUE(Exists(name + ".png"));

    // Opened in a new session: deep, and Redo asks for deep mode where the box did.
    StartWith("C:\\ZELTO\\" + name + ".ZIM");
    EXPECT_EQ(win->Title(), name + " (deep)");
    bool shown = false;
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                shown = true;
                                EXPECT_EQ(d.IsChecked(IDC_DEEP), c.box);
                                EXPECT_EQ(d.GetItemText(IDC_MINX), corners->minX);
                                EXPECT_EQ(d.GetItemText(IDC_MAXX), corners->maxX);
                                EXPECT_EQ(d.GetItemText(IDC_MINY), corners->minY);
                                EXPECT_EQ(d.GetItemText(IDC_MAXY), corners->maxY);
                            })
                            .Press(platform::kIdCancel));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));
    EXPECT_TRUE(shown);
    // So does the next zoom's set-up, from a selection inside it.
    win->DrawSelection(platform::Rect{313, 235, 317, 238});
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                EXPECT_EQ(d.IsChecked(IDC_DEEP), c.box);
                                EXPECT_GT(d.GetItemText(IDC_MINX).size(), 31u);
                            })
                            .Press(platform::kIdCancel));
    driver.PressKey(*win, platform::Key::enter);

    // The description says deep mode and gives the full corners.
    const std::string dsc = Text(name + ".dsc");
    EXPECT_NE(dsc.find("\nMODE DEEP\n"), std::string::npos) << dsc;
    EXPECT_NE(dsc.find("ULX " + corners->minX + "\n"), std::string::npos) << dsc;
    EXPECT_NE(dsc.find("LRY " + corners->minY + "\n"), std::string::npos) << dsc;

    // The PNG opened in the window computes the same image again, deep.
    win.reset();
    std::filesystem::remove(OnZelto(name + ".ZIM"));
    std::filesystem::remove(OnZelto(name + ".ZXY"));
    StartWith("C:\\ZELTO\\" + name + ".png");
    RunUntilDone();
    EXPECT_EQ(driver.Messages().size(), messages);
    // The same counts (the header's texts end in the set-up's leftovers, as always).
    const auto again = ReadBytes(OnZelto(name + ".ZIM"));
    ASSERT_EQ(again.size(), zim.size());
    EXPECT_TRUE(std::equal(zim.begin() + ImageHeader::kSize, zim.end(),
                           again.begin() + ImageHeader::kSize));
    EXPECT_EQ(Text(name + ".ZXY"), zxy);
}

INSTANTIATE_TEST_SUITE_P(Regions, DeepKeptTest,
                         ::testing::Values(
                             // 1e-20 wide: deep mode by its size.
                             KeptDeepCase{"PAST", false, "-0.50000000000000000000500",
                                          "-0.49999999999999999999500", "0.6020539589222138679220",
                                          "0.6020539589222138679227"},
                             // 1e-2 wide, which 80-bit numbers resolve: deep mode by the box.
                             KeptDeepCase{"ASKED", true, "-0.75", "-0.74", "0.1", "0.1075"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A deep computation the window closes on is saved with its context and continued at the next
// start, from its full corners, to the counts of an uninterrupted run.
TEST_F(ComputeTest, ADeepComputationStoppedByClosingContinuesAtTheNextStart) {
    OpenMain(64, 48);
    auto compute = [&](const std::string& name) {
        driver.AnswerMessageBox(platform::kIdOk);  // the precision warning
        driver.AnswerDialog(PastTheEdge(name));
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_REDO));
    };
    compute("WHOLE");
    RunUntilDone();
    const auto whole = ReadBytes(OnZelto("WHOLE.ZIM"));
    const auto corners = ReadBytes(OnZelto("WHOLE.ZXY"));

    compute("HALF");
    for (int i = 0; i < 70; ++i)
        win->Computation().ComputeNextPixel();
    ASSERT_EQ(win->Job().active, 1);
    driver.Close(*win);
    win.reset();
    ASSERT_TRUE(Exists("HALF.CTX"));

    Start();
    StartUp();
    ASSERT_EQ(win->Job().active, 1);
    EXPECT_GT(win->Job().row, 0u);
    RunUntilDone();
    const auto half = ReadBytes(OnZelto("HALF.ZIM"));
    ASSERT_EQ(half.size(), whole.size());
    EXPECT_TRUE(std::equal(whole.begin() + ImageHeader::kSize, whole.end(),
                           half.begin() + ImageHeader::kSize));
    EXPECT_EQ(ReadBytes(OnZelto("HALF.ZXY")), corners);
    EXPECT_FALSE(Exists("HALF.CTX"));
}
