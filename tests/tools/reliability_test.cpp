// zelto-render on the conditions a shared machine brings: a full disk, a second process on the
// same image, links and FIFOs planted in the image directory, damaged and renamed contexts, and a
// kill before any checkpoint.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "compute/job.h"
#include "support/example_description.h"
#include "support/small_fs.h"
#include "support/temp_dir.h"
#include "tools/child_process.h"
#include "tools/render_fixture.h"

using testing_support::Child;
using testing_support::Description;
using testing_support::PausedAt;
using testing_support::ReadBytes;
using testing_support::Render;
using testing_support::RunResult;
namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct ReliabilityTest : testing_support::RenderFixture {
    // The image of an uninterrupted run in a directory of its own.
    std::vector<unsigned char> Reference(const std::string& dsc, const std::string& name) {
        const fs::path ref = Dir("ref-" + name);
        EXPECT_EQ(Render({"--quiet", "--image-dir", ref.string(), dsc}).exitCode, 0);
        return ReadBytes(ref / (name + ".ZIM"));
    }
};

}  // namespace

TEST_F(ReliabilityTest, AFullDiskStopsWithTheContextSavedAndResumesExactly) {
    const std::string dsc = Dsc("big.dsc", Description("BIG", 1280, 1024, 300));
    const auto expected = Reference(dsc, "BIG");
    for (const char* checkpoint : {"0", "1"}) {
        SCOPED_TRACE(std::string("--checkpoint ") + checkpoint);
        testing_support::SmallFileSystem small;
        ZELTO_MOUNT_SMALL_FS(small, work, 600);
        const std::string dir = small.Path().string();
        const RunResult full =
            Render({"--quiet", "--checkpoint", checkpoint, "--image-dir", dir, dsc});
        EXPECT_EQ(full.exitCode, 1) << full.err;
        EXPECT_TRUE(Has(full.err, "No space left on device")) << full.err;
        EXPECT_TRUE(Has(full.err, "context saved in " + dir + "/BIG.CTX")) << full.err;
        EXPECT_FALSE(Has(full.err, "no context file could be written")) << full.err;
        ASSERT_EQ(ReadBytes(small.Path() / "BIG.CTX").size(), 20738u);

        ASSERT_TRUE(small.Resize(8192));
        const RunResult resumed = Render({"--quiet", "--resume", "--image-dir", dir});
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_TRUE(ReadBytes(small.Path() / "BIG.ZIM") == expected);
        EXPECT_FALSE(fs::exists(small.Path() / "BIG.CTX"));
    }
}

TEST_F(ReliabilityTest, ASecondComputationOfTheSameImageIsRefused) {
    const fs::path img = Dir("img");
    const std::string deep = Dsc("deep.dsc", Description("SAME", 320, 240, 3000));
    const std::string shallow = Dsc("shallow.dsc", Description("SAME", 320, 240, 2000));
    const auto expected = Reference(deep, "SAME");

    // The first holds its job at row 40, after a checkpoint.
    Child first = PausedAt(40, {"--checkpoint", "60", "--image-dir", img.string(), deep});
    ASSERT_TRUE(first.ReadUntil("paused at row 40"));
    const auto colour = ReadBytes(img / "SAME.CLR");
    const auto header = ReadBytes(img / "SAME.ZIM");

    const RunResult second = Render({"--quiet", "--image-dir", img.string(), shallow});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(
        Has(second.err, (img / "SAME.ZIM").string() + " is being computed by another process"))
        << second.err;
    EXPECT_EQ(ReadBytes(img / "SAME.CLR"), colour) << "nothing of the image is touched";
    const auto after = ReadBytes(img / "SAME.ZIM");
    ASSERT_GE(after.size(), 160u);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 160, header.begin()));

    // Its context is in the directory, but it is the first one's to continue.
    const RunResult resume = Render({"--resume", "--image-dir", img.string()});
    EXPECT_EQ(resume.exitCode, 0) << resume.err;
    EXPECT_TRUE(Has(resume.err, "being computed by another process; left to it")) << resume.err;
    EXPECT_FALSE(Has(resume.err, "resuming")) << resume.err;

    first.Signal(SIGINT);
    EXPECT_EQ(first.Wait().exitCode, 130);
    EXPECT_EQ(Render({"--quiet", "--resume", "--image-dir", img.string()}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(img / "SAME.ZIM") == expected);
}

TEST_F(ReliabilityTest, PlantedLinksAreNeverWrittenThrough) {
    const fs::path img = Dir("img");
    const fs::path outside = tmp.Path() / "precious";
    std::ofstream(outside) << "keep me";
    struct Case {
        const char* what;
        const char* name;  // of the image computed
        const char* link;  // planted in the image directory
        std::vector<std::string> extra;
    } cases[] = {
        {"image", "EVIL", "EVIL.ZIM", {}},
        {"colour file", "EVILC", "EVILC.CLR", {}},
        {"picture", "EVILB", "EVILB.bmp", {"--bmp"}},
        {"old temporary", "EVILT", "EVILT.$CT", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_symlink(outside, img / c.link);
        std::vector<std::string> args = {"--quiet", "--image-dir", img.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(Dsc(std::string(c.name) + ".dsc", Description(c.name, 16, 12, 50)));
        const RunResult r = Render(args);
        EXPECT_TRUE(fs::is_symlink(img / c.link));
        std::ifstream in(outside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me") << r.err;
    }
}

TEST_F(ReliabilityTest, FifosAreRefusedWithoutWaiting) {
    const fs::path img = Dir("img");
    ASSERT_EQ(::mkfifo((img / "MAIN.ZIM").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((work / "pipe.dsc").c_str(), 0600), 0);
    bool hung = false;
    // A description without bounds needs MAIN.ZIM, which is a FIFO.
    const std::string partial = Dsc("partial.dsc", "ITER 50\nIMAGEDESC PART\n");
    RunResult r = Render(
        {"--quiet", "--image-dir", img.string(), (work / "pipe.dsc").string(), partial}, &hung);
    EXPECT_FALSE(hung) << "waited on a FIFO";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.err, "pipe.dsc: cannot read the description file")) << r.err;
    EXPECT_TRUE(Has(r.err, "no MAIN.ZIM in the image directory")) << r.err;

    // --resume looks at every image and context there: a FIFO among them changes nothing.
    ASSERT_EQ(::mkfifo((img / "PIPE.CTX").c_str(), 0600), 0);
    r = Render({"--quiet", "--resume", "--image-dir", img.string()}, &hung);
    EXPECT_FALSE(hung) << "waited on a FIFO";
}

TEST_F(ReliabilityTest, ContextsThatDoNotFitTheirImageAreRefusedAndKept) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("tower.dsc", Description("TOWER", 64, 48, 200));
    const auto expected = Reference(dsc, "TOWER");
    Child child = PausedAt(20, {"--image-dir", img.string(), dsc});
    ASSERT_TRUE(child.ReadUntil("paused at row 20"));
    child.Signal(SIGINT);
    ASSERT_EQ(child.Wait().exitCode, 130);
    const auto image = ReadBytes(img / "TOWER.ZIM");

    // Renamed: it names TOWER, and TOWER's image is not OTHER's.
    fs::rename(img / "TOWER.CTX", img / "OTHER.CTX");
    RunResult r = Render({"--quiet", "--resume", "--image-dir", img.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.err,
                    "OTHER.CTX: the context file cannot be continued: it names another "
                    "image; it is kept"))
        << r.err;
    EXPECT_TRUE(fs::exists(img / "OTHER.CTX"));
    EXPECT_EQ(ReadBytes(img / "TOWER.ZIM"), image);

    // Back under its name it resumes into the uninterrupted image.
    fs::rename(img / "OTHER.CTX", img / "TOWER.CTX");
    r = Render({"--quiet", "--resume", "--image-dir", img.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadBytes(img / "TOWER.ZIM") == expected);
}

TEST_F(ReliabilityTest, AKillBeforeAnyCheckpointLeavesANamedOrphan) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("lost.dsc", Description("LOST", 64, 48, 200));
    Child child = PausedAt(20, {"--checkpoint", "0", "--image-dir", img.string(), dsc});
    ASSERT_TRUE(child.ReadUntil("paused at row 20"));
    child.Signal(SIGKILL);
    child.Wait();
    ASSERT_FALSE(fs::exists(img / "LOST.CTX"));
    const RunResult r = Render({"--resume", "--image-dir", img.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.err, (img / "LOST.ZIM").string() +
                               ": incomplete, and no context to continue it: compute its "
                               "description again"))
        << r.err;
}

TEST_F(ReliabilityTest, TheFirstCheckpointComesWithinSeconds) {
    // Deep enough to run for far longer than the first checkpoint takes to come.
    const fs::path img = Dir("img");
    const std::string dsc =
        Dsc("slow.dsc",
            "ULX -0.75\nULY 0.11\nLRX -0.74\nLRY 0.10\nITER 60000\nWIDTH 1280\nHEIGHT 1024\n"
            "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 59999 1 0 (0) CONCATENATE\n"
            "IMAGEDESC SLOW\n");
    Child child({"--quiet", "--threads", "1", "--image-dir", img.string(), dsc});
    bool saved = false;
    for (int i = 0; i < 300 && !saved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        saved = fs::exists(img / "SLOW.CTX");
    }
    child.Signal(SIGKILL);
    child.Wait();
    ASSERT_TRUE(saved) << "no checkpoint within 30 s (the interval is 60 s)";
    const auto ctx = ReadBytes(img / "SLOW.CTX");
    ASSERT_EQ(ctx.size(), 20738u);
    EXPECT_GT(ComputeJob::FromBytes(ctx.data()).row + ComputeJob::FromBytes(ctx.data()).column, 0);
}
