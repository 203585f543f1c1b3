// Starting a computation from a set-up on a disk without room for all that the start writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/small_fs.h"
#include "support/temp_dir.h"
#include "workflow/headless_host.h"
#include "workflow/start_job.h"

TEST(StartComputation, AStartRefusedForWantOfRoomLeavesNoFileOfItsImage) {
    testing_support::TempDir tmp;
    testing_support::SmallFileSystem fs;
    // The colouring copied for the image fits; the rest of the start does not.
    ZELTO_MOUNT_SMALL_FS(fs, tmp.OnC("ZELTO"), 32);
    testing_support::WriteBytes(fs.Path() / "SRC.CLR", std::vector<unsigned char>(256, 0));
    ComputeSetup s;
    s.newImageName = "TIGHT";
    s.initialColoring = "SRC";
    s.iterationDepth = "50";
    s.horizontalSize = "32";
    s.verticalSize = "24";
    s.minXCoord = "-2.0";
    s.maxXCoord = "1.0";
    s.minYCoord = "-1.125";
    s.maxYCoord = "1.125";
    HeadlessHost host;
    CComputation comp(host);
    host.comp = &comp;
    const JobStart start =
        StartComputation(comp, s, "C:", "\\ZELTO\\" + fs.Path().filename().string());
    EXPECT_FALSE(start.started);
    EXPECT_FALSE(start.busy);
    EXPECT_EQ(start.osError, ENOSPC);
    EXPECT_EQ(start.copied.status, ColorCopyResult::Status::kCopied);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(fs.Path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SRC.CLR"}) << "the colouring it came from stays";
}

TEST(ProgressTitle, NamesTheJobAndWhatIsShown) {
    struct Case {
        JobProgress progress;
        std::string displayed;
        std::string title;
    };
    const std::string longName(300, 'L');
    const std::vector<Case> cases = {
        {{"ONE", 0, 1, true, false}, "MAIN", "MAIN (ONE 0%)"},
        {{"SHOWN", 50, 100, false, false}, "MAIN", "SHOWN 50%"},
        {{"FAR", 7, 57, false, true}, "MAIN", "FAR deep 12%"},
        {{"FAR", 7, 57, true, true}, "MAIN", "MAIN (FAR deep 12%)"},
        {{"H", 95, 100, true, false}, "", " (H 95%)"},
        // A displayed name too long for a title bar is cut, the job's progress never.
        {{"CUT", 1, 3, true, false}, longName, longName.substr(0, 255) + " (CUT 33%)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressTitle(c.progress, c.displayed), c.title) << c.title;
}
