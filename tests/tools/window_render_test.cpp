// The window's Compute Description and zelto-render on the same descriptions in the same
// starting directory leave the same image and colour files, byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "compute/job_fixture.h"
#include "tools/child_process.h"
#include "workflow/headless_host.h"

namespace fs = std::filesystem;
using namespace app_testing;

namespace {

// The key serves three times: the text is saved as KEY.DSC, IMAGEDESC repeats it, and the test
// looks for KEY.ZIM and KEY.CLR afterwards. Key and IMAGEDESC must therefore stay equal.
const std::map<std::string, std::string> kDescriptions = {
    // Every value keyword given.
    {"FULL",
     "ULX -2.0\nULY 1.2\nLRX 0.8\nLRY -1.2\nITER 150\nWIDTH 60\nHEIGHT 45\n"
     "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 149 1 0 (0) CONCATENATE\n"
     "IMAGEDESC FULL\n"},
    // Size and bounds from MAIN.
    {"PART",
     "ITER 120\nRANGE 0 60 RGB REDTOGREEN (0,0,255)-(255,255,0)\nBAND 0 119 1 0 (0) CONCATENATE\n"
     "IMAGEDESC PART\n"},
    // Depth from MAIN, a region far from MAIN's, no colours of its own.
    {"WIDE", "ULX -0.8\nULY 0.3\nLRX -0.6\nLRY 0.1\nWIDTH 50\nHEIGHT 21\nIMAGEDESC WIDE\n"},
};

// Each entry of names must be a key of kDescriptions, since the queue is built from names while
// the files on disk come from the map.
struct Case {
    const char* what;
    std::vector<std::string> names;  // descriptions computed in one queue, in this order
    bool main;                       // MAIN.ZIM is in the image directory
    bool squareJob;  // a computation with square cutoff was stopped there: resumed first
};

// The wording of what becomes the test's name with everything but letters and digits dropped, so
// two cases must differ in more than spaces and punctuation.
const Case kCases[] = {
    {"complete, nothing to take from MAIN", {"FULL"}, false, false},
    {"fields from MAIN", {"PART"}, true, false},
    {"square cutoff from the resumed job", {"FULL", "PART"}, true, true},
    {"several in one queue", {"FULL", "PART", "WIDE"}, true, false},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the wording instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// Descriptions are left out because they are input. Contexts are included, so one left behind by
// only one of the programs makes the two maps differ.
std::map<std::string, std::vector<unsigned char>> ImageFiles(const fs::path& dir) {
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".ZIM" || ext == ".CLR" || ext == ".CTX")
            files[e.path().filename().string()] = testing_support::ReadBytes(e.path());
    }
    return files;
}

class WindowAndRender : public AppTest, public ::testing::WithParamInterface<Case> {
  protected:
    // Stopped at row 13 as closing the window leaves a computation: image, context, colours.
    void PutStoppedSquareJob() {
        ComputeJob job = MakeJob(40, 30, 300, "SQ", Region{-1.8L, -0.6L, 0.4L, 1.0L});
        job.squareCutoff = 1;
        HeadlessHost host;
        CComputation comp(host);
        // Host and computation refer to each other: the host goes in through the constructor, and
        // the pointer back can be set only once comp exists, before Start.
        host.comp = &comp;
        ASSERT_EQ(comp.Start(job, "C:\\ZELTO\\SQ.ZIM"), 1);
        // The row is tested after every pixel, so the loop stops as soon as the counter reaches 13
        // and the job is still unfinished when EndJob is called.
        while (comp.Job().row != 13)
            comp.ComputeNextPixel();
        ASSERT_TRUE(comp.EndJob().contextWritten);
        Put("SQ.CLR", ColorFile(40));
    }
};

TEST_P(WindowAndRender, LeaveTheSameFiles) {
    const Case& c = GetParam();
    if (c.main) {
        Put("MAIN.ZIM",
            ImageFile(
                64, 48, 200, [](unsigned r, unsigned col) { return (r + col) % 200; }, 48, "MAIN"));
        Put("MAIN.CLR", ColorFile());
    }
    for (const auto& [name, text] : kDescriptions)
        Put(name + ".DSC", {text.begin(), text.end()});
    if (c.squareJob)
        PutStoppedSquareJob();
    const fs::path rendered = tmp.Path() / "rendered";
    // Copied after the last input is in place and before the window starts, so both programs begin
    // with identical files, the stopped job included.
    fs::copy(OnZelto(""), rendered, fs::copy_options::recursive);

    Start();
    StartUp();
    // The stopped job, where there is one, is resumed at start-up and finished first.
    ASSERT_EQ(win->Job().active != 0, c.squareJob);
    // A resumed SQ has to finish before the queue is chosen, because its square cutoff is what the
    // descriptions after it are expected to take over.
    RunUntilDone();
    std::vector<std::string> files;
    for (const std::string& name : c.names)
        files.push_back(name + ".DSC");
    // The answer is laid ready first, as choosing the menu item opens the dialog that uses it.
    driver.AnswerFileDialog({true, "C:\\ZELTO", files});
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_COMPUTEDESC));
    RunUntilDone();
    // No description text sets the cutoff, so a 1 here can only have come from the resumed job.
    EXPECT_EQ(win->Job().squareCutoff, c.squareJob ? 1 : 0);
    using Msgs = std::vector<std::pair<std::string, std::string>>;
    const Msgs expected =
        c.main ? Msgs{}
               : Msgs{{"Cannot open MAIN.ZIM\nC:\\ZELTO\\MAIN.ZIM: No such file or directory",
                       "Error"}};
    EXPECT_EQ(Messages(), expected);
    win.reset();

    std::vector<std::string> args{"--quiet", "--image-dir", rendered.string()};
    // Makes zelto-render take up SQ too, as the window did at start-up; otherwise the cutoff would
    // not carry over to the descriptions.
    if (c.squareJob)
        args.push_back("--resume");
    for (const std::string& file : files)
        args.push_back((rendered / file).string());
    const testing_support::RunResult r = testing_support::Render(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const auto fromWindow = ImageFiles(OnZelto(""));
    const auto fromRender = ImageFiles(rendered);
    // Without this check, a file missing on both sides would go unnoticed by the comparison below.
    for (const std::string& name : c.names) {
        EXPECT_TRUE(fromWindow.count(name + ".ZIM")) << name;
        EXPECT_TRUE(fromWindow.count(name + ".CLR")) << name;
    }
    EXPECT_FALSE(fromWindow.count("SQ.CTX")) << "the resumed job completed";
    // Equal sizes, together with every window file being found among the rendered ones, mean that
    // both sets of names are the same.
    ASSERT_EQ(fromWindow.size(), fromRender.size());
    for (const auto& [name, bytes] : fromWindow) {
        ASSERT_TRUE(fromRender.count(name)) << name;
        EXPECT_TRUE(fromRender.at(name) == bytes) << name << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, WindowAndRender, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // GoogleTest accepts only letters, digits and underscores in a name:
                             // "fields from MAIN" becomes "fieldsfromMAIN". The cast is needed
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = param.param.what; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             }
                             return name;
                         });

}  // namespace
