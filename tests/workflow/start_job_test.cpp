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
