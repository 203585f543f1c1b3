// A deep image in the window: computed after the warning, named deep in the title, its full
// corners offered by Redo and by a selection inside it; and the nearest minibrot's region.
#include <mpfr.h>

#include "compute/coordinates.h"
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

}  // namespace

TEST_F(ComputeTest, ADeepImageShowsAsDeepAndGivesItsFullCorners) {
    OpenMain(64, 48);
    // 1e-20 wide: past what 80-bit numbers tell apart.
    driver.AnswerMessageBox(platform::kIdOk);
    driver.AnswerDialog(Fill({{IDC_NEWNAME, "DEEP"},
                              {IDC_DEPTH, "300"},
                              {IDC_HSIZE, "16"},
                              {IDC_VSIZE, "12"},
                              {IDC_MINX, "-0.50000000000000000000500"},
                              {IDC_MAXX, "-0.49999999999999999999500"},
                              {IDC_MINY, "0.6020539589222138679220"},
                              {IDC_MAXY, "0.6020539589222138679227"}},
                             {{IDC_BACKGROUND, false}}));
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
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                shown = true;
                                // The period-3 minibrot's nucleus on the real axis.
                                const std::string nucleus = "-1.754877666246692760049508896";
                                EXPECT_TRUE(NotAbove(d.GetItemText(IDC_MINX), nucleus));
                                EXPECT_TRUE(NotAbove(nucleus, d.GetItemText(IDC_MAXX)));
                                EXPECT_TRUE(NotAbove(d.GetItemText(IDC_MINY), "0"));
                                EXPECT_TRUE(NotAbove("0", d.GetItemText(IDC_MAXY)));
                                EXPECT_TRUE(NotAbove("-1.8", d.GetItemText(IDC_MINX)));
                                EXPECT_TRUE(NotAbove(d.GetItemText(IDC_MAXX), "-1.7"));
                            })
                            .Press(platform::kIdCancel));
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
        driver.AnswerDialog(Fill({{IDC_NEWNAME, name},
                                  {IDC_DEPTH, "300"},
                                  {IDC_HSIZE, "16"},
                                  {IDC_VSIZE, "12"},
                                  {IDC_MINX, "-0.50000000000000000000500"},
                                  {IDC_MAXX, "-0.49999999999999999999500"},
                                  {IDC_MINY, "0.6020539589222138679220"},
                                  {IDC_MAXY, "0.6020539589222138679227"}},
                                 {{IDC_BACKGROUND, false}}));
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
