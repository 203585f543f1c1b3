// The window on the conditions zelto-render is tested on: a full disk while it computes, a second
// program on the same image, a link planted under an image's name, a FIFO named MAIN.ZIM.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "support/example_description.h"
#include "support/fifo_unblocker.h"
#include "support/small_fs.h"
#include "tools/child_process.h"

using testing_support::Description;
namespace fs = std::filesystem;
using namespace app_testing;
using testing_support::Child;
using testing_support::PausedAt;
using testing_support::Render;

namespace {

struct WindowReliability : AppTest {
    void PutText(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    void PutMain(const fs::path& dir) {
        WriteBytes(
            dir / "MAIN.ZIM",
            ImageFile(
                64, 48, 200, [](unsigned r, unsigned c) { return (r + c) % 200; }, 48, "MAIN"));
        WriteBytes(dir / "MAIN.CLR", ColorFile());
    }
    // The first message at the start names the image of the image directory as one that cannot
    // be continued.
    void ExpectNamedFirstAsIncomplete(const std::string& image) {
        const auto messages = Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(),
                  (std::pair<std::string, std::string>{
                      OnZelto(image).string() +
                          ": incomplete, and no context to continue it: compute its description "
                          "again",
                      "Incomplete images"}));
    }
    // Compute > Description on one file of a DOS directory.
    void ComputeDescription(const std::string& dosDir, const std::string& file) {
        driver.AnswerFileDialog({true, dosDir, {file}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_COMPUTEDESC));
    }
};

}  // namespace

TEST_F(WindowReliability, AFullDiskStopsTheComputationWithItsContextSaved) {
    const fs::path ref = tmp.Path() / "ref";
    fs::create_directories(ref);
    PutText(tmp.Path() / "big.dsc", Description("BIG", 1280, 1024, 200));
    ASSERT_EQ(Render({"--quiet", "--image-dir", ref.string(), (tmp.Path() / "big.dsc").string()})
                  .exitCode,
              0);

    testing_support::SmallFileSystem small;
    ZELTO_MOUNT_SMALL_FS(small, OnZelto(""), 600);
    const std::string dir = "\\ZELTO\\" + small.Path().filename().string();
    imageDir = ImageDirectory{"C:", dir};
    PutMain(small.Path());
    fs::copy_file(tmp.Path() / "big.dsc", small.Path() / "BIG.DSC");
    Start();
    StartUp();
    ComputeDescription("C:" + dir, "BIG.DSC");
    RunUntilDone();
    ASSERT_FALSE(Messages().empty());
    const auto last = Messages().back();
    EXPECT_EQ(last.second, "C:" + dir + "\\BIG.ZIM");
    EXPECT_TRUE(
        last.first.starts_with("Cannot write image: No space left on device.\nThe "
                               "computation is stopped at row "))
        << last.first;
    EXPECT_NE(last.first.find("its context is saved in C:" + dir + "\\BIG.CTX"), std::string::npos)
        << last.first;
    ASSERT_EQ(ReadBytes(small.Path() / "BIG.CTX").size(), 20738u);
    win.reset();

    // Room again: the next start resumes it and completes the same image.
    ASSERT_TRUE(small.Resize(8192));
    Start();
    StartUp();
    ASSERT_TRUE(win->Job().active) << "resumed at the start";
    RunUntilDone();
    EXPECT_TRUE(ReadBytes(small.Path() / "BIG.ZIM") == ReadBytes(ref / "BIG.ZIM"));
    EXPECT_FALSE(fs::exists(small.Path() / "BIG.CTX"));
}

TEST_F(WindowReliability, OneImageIsComputedByOneProgramAtATime) {
    PutMain(OnZelto(""));
    // Slow enough for the window to be still computing it when zelto-render comes.
    PutText(OnZelto("SAME.DSC"),
            "ULX -0.75\nULY 0.11\nLRX -0.74\nLRY 0.10\nITER 20000\nWIDTH 320\nHEIGHT 240\n"
            "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 19999 1 0 (0) CONCATENATE\n"
            "IMAGEDESC SAME\n");
    Start();
    StartUp();

    // zelto-render holds SAME: the window refuses it, and writes nothing of it.
    {
        Child render =
            PausedAt(30, {"--image-dir", OnZelto("").string(), OnZelto("SAME.DSC").string()});
        ASSERT_TRUE(render.ReadUntil("paused at row 30"));
        const auto colour = ReadBytes(OnZelto("SAME.CLR"));
        ComputeDescription("C:\\ZELTO", "SAME.DSC");
        EXPECT_FALSE(win->Job().active);
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back(),
                  (std::pair<std::string, std::string>{
                      OnZelto("SAME.ZIM").string() + " is being computed by another process",
                      "Compute"}));
        EXPECT_EQ(ReadBytes(OnZelto("SAME.CLR")), colour);
        render.Signal(SIGINT);
        EXPECT_EQ(render.Wait().exitCode, 130);
    }
    fs::remove(OnZelto("SAME.CTX"));

    // The window computes SAME: zelto-render is refused, and the window opens and closes the
    // image meanwhile without giving its lock away.
    ComputeDescription("C:\\ZELTO", "SAME.DSC");
    ASSERT_TRUE(win->Job().active);
    driver.RunIdle(1);
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_VIEWCOMPUTE));
    driver.RunIdle(1);
    const auto r = Render({"--image-dir", OnZelto("").string(), OnZelto("SAME.DSC").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("SAME.ZIM is being computed by another process"), std::string::npos)
        << r.err;
    EXPECT_TRUE(win->Job().active);
}

TEST_F(WindowReliability, APlantedLinkIsNotWrittenThrough) {
    PutMain(OnZelto(""));
    const fs::path outside = tmp.Path() / "precious";
    PutText(outside, "keep me");
    fs::create_symlink(outside, OnZelto("EVIL.ZIM"));
    PutText(OnZelto("EVIL.DSC"), Description("EVIL", 16, 12, 50));
    Start();
    StartUp();
    ComputeDescription("C:\\ZELTO", "EVIL.DSC");
    EXPECT_FALSE(win->Job().active);
    EXPECT_EQ(Messages().back(),
              (std::pair<std::string, std::string>{
                  "Cannot create image\nC:\\ZELTO\\EVIL.ZIM: it is a symbolic link, which is not "
                  "followed",
                  "File error"}));
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_TRUE(fs::is_symlink(OnZelto("EVIL.ZIM")));
}

TEST_F(WindowReliability, AFifoNamedMainIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(OnZelto("MAIN.ZIM").c_str(), 0600), 0);
    // The window's start-up takes a while: it is given ten seconds before the FIFO is opened.
    testing_support::FifoUnblocker release(OnZelto("MAIN.ZIM"), std::chrono::seconds(10));
    Start();
    StartUp();
    EXPECT_FALSE(release.Waited()) << "the window waited on a FIFO";
    EXPECT_EQ(
        Messages(),
        (std::vector<std::pair<std::string, std::string>>{
            {"Cannot open MAIN.ZIM\nC:\\ZELTO\\MAIN.ZIM: it is not a regular file", "Error"}}));
}

TEST_F(WindowReliability, AnIncompleteImageWithoutAContextIsNamedAtTheStart) {
    PutMain(OnZelto(""));
    const auto stripes = [](unsigned r, unsigned) { return r % 50; };
    Put("LOST.ZIM", ImageFile(16, 24, 50, stripes, 8, "LOST"));
    Put("STOPPED.ZIM", ImageFile(16, 24, 50, stripes, 8, "STOPPED"));
    Put("STOPPED.CTX", std::vector<unsigned char>(20738, 0));  // refused, but it is a context
    Start();
    StartUp();
    ExpectNamedFirstAsIncomplete("LOST.ZIM");
}

TEST_F(WindowReliability, AnImageShorterThanItsHeaderIsNamedAtTheStart) {
    // What a kill between creating an image and writing its header leaves.
    PutMain(OnZelto(""));
    Put("EMPTY.ZIM", {});
    Start();
    StartUp();
    ExpectNamedFirstAsIncomplete("EMPTY.ZIM");
}
