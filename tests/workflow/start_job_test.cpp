// Starting a computation from a set-up on a disk without room for all that the start writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "image/paths.h"
#include "support/small_fs.h"
#include "support/temp_dir.h"
#include "workflow/headless_host.h"
#include "workflow/start_job.h"

// The directory given to the start is the mounted small volume itself, so its whole content can be
// listed afterwards and one leftover file is enough to fail the test.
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
    // The start takes a drive and a backslash directory, so the mount point is named by its last
    // path component under \ZELTO, where the macro was told to put it.
    const JobStart start =
        StartComputation(comp, s, "C:", "\\ZELTO\\" + fs.Path().filename().string());
    EXPECT_FALSE(start.started);
    // Not started and not busy: the refusal has to come from the disk, which the error number then
    // confirms.
    EXPECT_FALSE(start.busy);
    EXPECT_EQ(start.osError, ENOSPC);
    // Shows that the colouring had already been copied when the room ran out. Without this, a
    // start that failed before writing anything would pass the directory check below too.
    EXPECT_EQ(start.copied.status, ColorCopyResult::Status::kCopied);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(fs.Path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SRC.CLR"}) << "the colouring it came from stays";
}

namespace {

// Both jobs use the same image name and colouring name on purpose. Only the depth differs, so the
// directory is the one thing that keeps their files apart.
ComputeSetup SmallSetup(const char* depth) {
    ComputeSetup s;
    s.newImageName = "SAME";
    s.initialColoring = "MAIN";
    s.iterationDepth = depth;
    s.horizontalSize = "48";
    s.verticalSize = "40";
    s.minXCoord = "-2.0";
    s.maxXCoord = "1.0";
    s.minYCoord = "-1.25";
    s.maxYCoord = "1.25";
    return s;
}

// The loop body is empty because the condition does the work: one slice of about a millisecond per
// call until the job reports its end.
void RunToEnd(CComputation& comp) {
    while (!comp.Advance(std::chrono::milliseconds(1)).finished) {
    }
}

}  // namespace

TEST(StartComputation, TwoImageDirectoriesInOneProcessEachKeepTheirOwnFiles) {
    testing_support::TempDir tmp;
    // Each directory has a MAIN.CLR of its own, which the image of the same name there copies.
    const ImageDirectory dirs[2] = {{"C:", "\\ONE"}, {"C:", "\\TWO"}};
    // Different depths give different counts, so an image written to the wrong directory cannot
    // pass for the right one.
    const char* depths[2] = {"50", "90"};
    for (const char* name : {"ONE", "TWO", "REF0", "REF1"})
        std::filesystem::create_directories(tmp.OnC(name));
    // ONE and REF0 get style byte 1, TWO and REF1 get 2. A reference run therefore starts from the
    // same colouring as the run it is compared with.
    for (int k = 0; k < 2; ++k) {
        std::vector<unsigned char> colors(256, 0);
        colors[2] = static_cast<unsigned char>(k + 1);  // the first range's style differs
        testing_support::WriteBytes(tmp.OnC(k == 0 ? "ONE/MAIN.CLR" : "TWO/MAIN.CLR"), colors);
        testing_support::WriteBytes(tmp.OnC("REF" + std::to_string(k) + "/MAIN.CLR"), colors);
    }
    // Each image computed alone, in a directory of its own, for comparison.
    for (int k = 0; k < 2; ++k) {
        // The host is declared first so that it outlives the computation that refers to it. Its
        // pointer back can only be set once the computation exists.
        HeadlessHost host;
        CComputation comp(host);
        host.comp = &comp;
        ASSERT_TRUE(StartComputation(comp, SmallSetup(depths[k]), "C:", "\\REF" + std::to_string(k))
                        .started);
        RunToEnd(comp);
    }

    // Both at once, the first stopped half-way and resumed from its own directory's context
    // while the second goes on.
    HeadlessHost hosts[2];
    CComputation one(hosts[0]), two(hosts[1]);
    hosts[0].comp = &one;
    hosts[1].comp = &two;
    CComputation* comps[2] = {&one, &two};
    for (int k = 0; k < 2; ++k) {
        const JobStart start =
            StartComputation(*comps[k], SmallSetup(depths[k]), dirs[k].drive, dirs[k].dir);
        ASSERT_TRUE(start.started);
        EXPECT_EQ(start.imagePath, dirs[k].PathOf("SAME", "ZIM"));
    }
    // Row 20 of 40 is half-way. Taking turns pixel by pixel keeps both jobs active at once, so
    // state shared between them would disturb the results.
    while (one.Job().row < 20) {
        one.ComputeNextPixel();
        two.ComputeNextPixel();
    }
    // Ending the job early leaves a context file to resume from, in ONE only; the second job is
    // still running and has none.
    one.EndJob();
    EXPECT_TRUE(std::filesystem::exists(tmp.OnC("ONE/SAME.CTX")));
    EXPECT_FALSE(std::filesystem::exists(tmp.OnC("TWO/SAME.CTX")));
    ASSERT_EQ(one.Resume(dirs[0].drive, dirs[0].dir).status,
              CComputation::ResumeResult::Status::Resumed);
    // The second job finishes while the first is resumed but unfinished, so the end of one must
    // not touch the files of the other.
    RunToEnd(two);
    RunToEnd(one);

    for (int k = 0; k < 2; ++k) {
        const std::string own = k == 0 ? "ONE/" : "TWO/";
        const std::string ref = "REF" + std::to_string(k) + "/";
        SCOPED_TRACE(own);
        // Byte equality also shows that stopping and resuming changes nothing: the reference for
        // ONE ran without a break.
        EXPECT_EQ(testing_support::ReadBytes(tmp.OnC(own + "SAME.ZIM")),
                  testing_support::ReadBytes(tmp.OnC(ref + "SAME.ZIM")));
        EXPECT_EQ(testing_support::ReadBytes(tmp.OnC(own + "SAME.CLR")),
                  testing_support::ReadBytes(tmp.OnC(own + "MAIN.CLR")));
        EXPECT_FALSE(std::filesystem::exists(tmp.OnC(own + "SAME.CTX")));
    }
    // Guards the comparisons above: if both images were equal, a mix-up of the directories would
    // go unnoticed.
    EXPECT_NE(testing_support::ReadBytes(tmp.OnC("ONE/SAME.ZIM")),
              testing_support::ReadBytes(tmp.OnC("TWO/SAME.ZIM")));
}

// The first flag puts the job in parentheses after the displayed name, the second adds "deep". The
// percentage is a whole number: 7 of 57 is 12.3 and shows as 12.
TEST(ProgressTitle, NamesTheJobAndWhatIsShown) {
    struct Case {
        JobProgress progress;
        std::string displayed;
        std::string title;
    };
    // The limit applies to the displayed name and not to the whole title: 300 characters are cut
    // to 255, then the 10 of " (CUT 33%)" follow.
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
