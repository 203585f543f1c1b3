// Computations across runs of the program: resumed at start-up, saved on closing, completed.
#include "app/app_fixture.h"
#include "compute/job_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "support/file_size_limit.h"

using namespace app_testing;

namespace {

class ResumeTest : public AppTest {
  protected:
    ResumeTest() {
        Put("MAIN.ZIM", ImageFile(
                            32, 32, 50, [](unsigned, unsigned) { return 7; }, 32, "MAIN"));
        Put("MAIN.CLR", ColorFile());
        Put("TOWER.CLR", ColorFile(50));
    }

    // The image of an uninterrupted computation of job, made by the core alone.
    std::vector<unsigned char> Uninterrupted(const ComputeJob& job) {
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        EXPECT_EQ(c.Start(job, "C:\\ZELTO\\TOWER.ZIM"), 1);
        RunToEnd(c);
        auto bytes = ReadBytes(OnZelto("TOWER.ZIM"));
        std::filesystem::remove(OnZelto("TOWER.ZIM"));
        return bytes;
    }

    // The window started on MAIN, then computing job in the background.
    void StartInWindow(const ComputeJob& job) {
        Start();
        StartUp();
        ASSERT_EQ(win->Computation().Start(job, "C:\\ZELTO\\TOWER.ZIM"), 1);
    }

    // The next start of the program resumes the computation and completes the expected image.
    void RestartAndComplete(const std::vector<unsigned char>& expected) {
        win.reset();
        Start();
        StartUp();
        ASSERT_EQ(win->Job().active, 1);
        RunUntilDone();
        EXPECT_EQ(ReadBytes(OnZelto("TOWER.ZIM")), expected);
        EXPECT_FALSE(std::filesystem::exists(OnZelto("TOWER.CTX")));
    }

    // A computation stopped at row 13, column 4, as closing the window leaves it.
    void StoppedJob(const ComputeJob& job) {
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        ASSERT_EQ(c.Start(job, "C:\\ZELTO\\TOWER.ZIM"), 1);
        while (c.Job().row != 13 || c.Job().column != 4)
            c.ComputeNextPixel();
        ASSERT_TRUE(c.EndJob().contextWritten);
    }
};

}  // namespace

TEST_F(ResumeTest, ResumedAtStartUpSavedOnCloseAndCompletedOnTheNextStart) {
    const ComputeJob job = MakeJob(10, 20, 300, "TOWER");
    const auto expected = Uninterrupted(job);
    StoppedJob(job);

    Start();
    StartUp();
    ASSERT_EQ(win->Job().active, 1);
    EXPECT_EQ(win->Job().background, 1) << "resumed in the background";
    EXPECT_EQ(win->Job().row, 13);
    EXPECT_EQ(win->Job().column, 4);
    EXPECT_EQ(win->DisplayedImage().BaseName(), "MAIN");
    EXPECT_EQ(win->Setup().newImageName, "TOWER");
    EXPECT_EQ(win->Setup().iterationDepth, "300");
    EXPECT_TRUE(win->MenuItemEnabled(IDM_VIEWCOMPUTE));
    EXPECT_TRUE(win->MenuItemEnabled(IDM_COMPUTESELECT)) << "the next zoom may be planned";

    // A few pixels on, the window closes: a new context is saved.
    for (int i = 0; i < 3 && win->Job().column != 7; ++i)
        win->Computation().ComputeNextPixel();
    const unsigned row = win->Job().row, column = win->Job().column;
    driver.Close(*win);
    EXPECT_TRUE(win->IsDestroyed());
    win.reset();
    auto ctx = ReadBytes(OnZelto("TOWER.CTX"));
    ASSERT_EQ(ctx.size(), 20738u);
    ComputeJob saved = ComputeJob::FromBytes(ctx.data());
    EXPECT_EQ(saved.row, row);
    EXPECT_EQ(saved.column, column);

    // The next start resumes it again and completes it.
    Start();
    StartUp();
    ASSERT_EQ(win->Job().active, 1);
    EXPECT_EQ(win->Job().row, row);
    RunUntilDone();
    EXPECT_EQ(ReadBytes(OnZelto("TOWER.ZIM")), expected);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("TOWER.CTX")));
    EXPECT_EQ(win->Title(), "MAIN");
    EXPECT_FALSE(win->Computation().Image().IsOpen());
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(ResumeTest, ShownComputationMenusAndViewSwitching) {
    StoppedJob(MakeJob(10, 20, 300, "TOWER"));
    Start();
    StartUp();
    ASSERT_EQ(win->Job().active, 1);
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_VIEWCOMPUTE));
    EXPECT_EQ(win->Job().background, 0);
    struct Item {
        int id;
        bool enabled, checked;
    } shown[] = {
        {IDM_VIEWDATA, false, false},   {IDM_VIEWIMAGE, true, false},
        {IDM_VIEWCOMPUTE, false, true}, {IDM_ZOOM, false, false},
        {IDM_EDITCOLORS, false, false}, {IDM_COMPUTESELECT, false, false},
        {IDM_OPENCOLOR, true, false},
    };
    for (const auto& i : shown) {
        EXPECT_EQ(win->MenuItemEnabled(i.id), i.enabled) << i.id;
        EXPECT_EQ(win->MenuItemChecked(i.id), i.checked) << i.id;
    }
    // Set Image Path is ignored while a computation runs.
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SETIMAGEPATH));
    EXPECT_TRUE(driver.DialogCaptions().empty());

    // View Image: the computation goes on unseen, the displayed image is checked again.
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_VIEWIMAGE));
    EXPECT_EQ(win->Job().background, 1);
    EXPECT_TRUE(win->MenuItemChecked(IDM_VIEWIMAGE));
    EXPECT_TRUE(win->MenuItemEnabled(IDM_VIEWCOMPUTE));
    EXPECT_TRUE(win->MenuItemEnabled(IDM_ZOOM));
    EXPECT_TRUE(win->MenuItemEnabled(IDM_VIEWDATA));

    // Watched to the end, the finished image becomes the displayed one.
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_VIEWCOMPUTE));
    RunUntilDone();
    EXPECT_EQ(win->DisplayedImage().BaseName(), "TOWER");
    EXPECT_EQ(win->Title(), "TOWER");
}

TEST_F(ResumeTest, ContextsThatCannotBeResumed) {
    StoppedJob(MakeJob(10, 20, 300, "TOWER"));
    std::filesystem::remove(OnZelto("TOWER.ZIM"));
    Start();
    StartUp();
    EXPECT_EQ(win->Job().active, 0);
    EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, std::string>>{
                              {"Cannot find image for context", "C:\\ZELTO\\TOWER.ZIM"}}));
    EXPECT_TRUE(std::filesystem::exists(OnZelto("TOWER.CTX")));
}

TEST_F(ResumeTest, AFailingBlockWriteStopsTheComputationWithItsContextSaved) {
    // A file-size limit the image reaches in its second block; the context file fits under it.
    const ComputeJob job = MakeJob(1280, 16, 20, "TOWER");
    const auto expected = Uninterrupted(job);
    {
        testing_support::FileSizeLimit limit(21000);
        StartInWindow(job);
        RunUntilDone();
    }
    // The message says what was saved and where.
    EXPECT_EQ(Messages().back().second, "C:\\ZELTO\\TOWER.ZIM");
    EXPECT_EQ(Messages().back().first,
              "Cannot write image: File too large.\nThe computation is stopped at row 15 of 16; "
              "its context is saved in C:\\ZELTO\\TOWER.CTX, and it goes on at the next start.");
    EXPECT_EQ(ReadBytes(OnZelto("TOWER.CTX")).size(), 20738u);
    EXPECT_FALSE(win->IsDestroyed()) << "the program goes on";

    RestartAndComplete(expected);
}

TEST_F(ResumeTest, ClosingWhenTheContextCannotBeWrittenKeepsTheComputation) {
    const ComputeJob job = MakeJob(10, 20, 300, "TOWER");
    const auto expected = Uninterrupted(job);
    StartInWindow(job);
    while (win->Job().row != 9)
        win->Computation().ComputeNextPixel();

    // The context file (20,738 bytes) is larger than the file-size limit allows.
    {
        testing_support::FileSizeLimit limit(10000);
        driver.Close(*win);
    }
    EXPECT_EQ(Messages().back(),
              (std::pair<std::string, std::string>{"C:\\ZELTO\\TOWER.CTX: File too large",
                                                   "Can't create context"}));
    EXPECT_FALSE(win->IsDestroyed());
    EXPECT_EQ(win->Job().active, 1) << "the computation goes on";
    EXPECT_FALSE(std::filesystem::exists(OnZelto("TOWER.CTX")));

    // With room again, closing saves it and the next start finishes the same image.
    driver.Close(*win);
    EXPECT_TRUE(win->IsDestroyed());
    EXPECT_EQ(ReadBytes(OnZelto("TOWER.CTX")).size(), 20738u);
    RestartAndComplete(expected);
}

namespace {

// Makes a directory refuse new files: immutable as root (whom permissions do not stop), else
// without write permission. False when the file system offers neither.
bool SetReadOnly(const std::filesystem::path& dir, bool on) {
    if (geteuid() == 0) {
        const std::string cmd =
            std::string("chattr ") + (on ? "+i" : "-i") + " '" + dir.string() + "' 2>/dev/null";
        return std::system(cmd.c_str()) == 0;
    }
    std::error_code ec;
    std::filesystem::permissions(
        dir, on ? std::filesystem::perms(0555) : std::filesystem::perms(0755), ec);
    return !ec;
}

}  // namespace

TEST_F(ResumeTest, AnImageDirectoryThatBecomesReadOnly) {
    const ComputeJob job = MakeJob(10, 20, 300, "TOWER");
    const auto expected = Uninterrupted(job);
    StartInWindow(job);
    while (win->Job().row != 9)
        win->Computation().ComputeNextPixel();

    if (!SetReadOnly(tmp.OnC("ZELTO"), true))
        GTEST_SKIP() << "cannot make a directory read-only here";
    driver.Close(*win);
    const bool cleared = SetReadOnly(tmp.OnC("ZELTO"), false);
    ASSERT_TRUE(cleared);
    // Saved below the state directory instead, named, and continued from there.
    const std::filesystem::path saved =
        tmp.Path().string() + "/state/zelto/contexts" + tmp.OnC("ZELTO").string() + "/TOWER.CTX";
    EXPECT_EQ(ReadBytes(saved).size(), 20738u);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("TOWER.CTX")));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().second, "Context saved elsewhere");
    EXPECT_NE(Messages().back().first.find(saved.string()), std::string::npos)
        << Messages().back().first;
    EXPECT_TRUE(win->IsDestroyed());

    RestartAndComplete(expected);
    EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(ResumeTest, TheDisplayedImageKeepsItsColoursWhileAResumedJobRunsUnseen) {
    // MAIN's top half inside the set (its depth), the rest count 7.
    Put("MAIN.ZIM",
        ImageFile(
            32, 32, 50, [](unsigned r, unsigned) { return r < 16 ? 50 : 7; }, 32, "MAIN"));
    StoppedJob(MakeJob(10, 20, 300, "TOWER"));
    for (platform::DisplayKind kind :
         {platform::DisplayKind::palette, platform::DisplayKind::direct}) {
        platform::SetDisplayKind(kind);
        Start();
        driver.RunIdle(1);
        ASSERT_EQ(win->Job().active, 1);
        driver.ProcessEvents();
        // MAIN is 32 x 32 in the middle of 640 x 480.
        const std::uint32_t outside = driver.PresentedPixel(*win, 320, 250);
        EXPECT_EQ(driver.PresentedPixel(*win, 320, 230), 0u) << "inside: black";
        RunUntilDone();
        win->Invalidate(false);
        driver.ProcessEvents();
        EXPECT_EQ(driver.PresentedPixel(*win, 320, 230), 0u);
        EXPECT_EQ(driver.PresentedPixel(*win, 320, 250), outside);
        win.reset();
        StoppedJob(MakeJob(10, 20, 300, "TOWER"));
    }
}
