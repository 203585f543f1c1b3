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
#include "platform/bytes.h"
#include "support/example_description.h"
#include "support/small_fs.h"
#include "support/temp_dir.h"
#include "tools/child_process.h"
#include "tools/render_fixture.h"

using testing_support::Child;
using testing_support::Description;
using testing_support::Has;
using testing_support::PausedAt;
using testing_support::PausedAtUntil;
using testing_support::ReadBytes;
using testing_support::Render;
using testing_support::RunResult;
namespace fs = std::filesystem;

namespace {

// Interrupts or obstructs zelto-render at known points and checks what it reports, what it leaves
// on disk and whether the work can be continued. The usual path is to make a reference image in a
// directory of its own, hold a child at a given row, disturb the directory or send a signal, wait
// for the exit, then run again and compare the result with the reference byte for byte. A child
// has to report its pause before anything is disturbed, and has to be waited for before another
// run looks at its files, since a living process still holds its image. Messages on stderr are
// matched as text, so rewording them in the program means changing them here.
struct ReliabilityTest : testing_support::RenderFixture {
    // The image of an uninterrupted run in a directory of its own.
    std::vector<unsigned char> Reference(const std::string& dsc, const std::string& name) {
        // A directory apart from the one under test, so that neither its lock nor its files can
        // meet those of the interrupted run.
        const fs::path ref = Dir("ref-" + name);
        EXPECT_EQ(Render({"--quiet", "--image-dir", ref.string(), dsc}).exitCode, 0);
        return ReadBytes(ref / (name + ".ZIM"));
    }
    // The run of ARGS paused at row 20, IMG made read-only under it (and left so in READONLY),
    // then stopped with SIGINT; skips the test where no read-only view can be made.
    void StopUnderReadOnly(const std::vector<std::string>& args, const fs::path& img,
                           testing_support::ReadOnlyView& readOnly, RunResult& stopped) {
        // Results come back through references because ASSERT and GTEST_SKIP need a void function.
        // Both leave just this helper, so a caller has to look for a fatal failure and for
        // IsSkipped itself. The view belongs to the caller and keeps the directory read-only after
        // the return.
        Child child = PausedAt(20, args);
        ASSERT_TRUE(child.ReadUntil("paused at row 20"));
        // Made once the job is under way: the image is already open and can still be written,
        // while creating or renaming a file in the directory now fails with EROFS.
        const std::string why = readOnly.Make(img);
        if (!why.empty()) {
            // The child is held until a signal comes, and Child's destructor closes the pipe
            // without ending or collecting the process. Returning without these two calls would
            // leave it waiting.
            child.Signal(SIGKILL);
            child.Wait();
            GTEST_SKIP() << why;
        }
        // SIGINT asks for an orderly stop, the moment at which the program has to find a place for
        // its context.
        child.Signal(SIGINT);
        stopped = child.Wait();
    }
    // --resume in the image directory fails and names each of these images as one it cannot
    // continue.
    void ExpectOrphans(const fs::path& img, const std::vector<std::string>& names) {
        // One run has to name the whole list, so an incomplete image must not end the search for
        // others. The names carry their extension, since the message gives the file's path.
        const RunResult r = Render({"--resume", "--image-dir", img.string()});
        EXPECT_EQ(r.exitCode, 1);
        for (const std::string& name : names) {
            EXPECT_TRUE(Has(r.err, (img / name).string() +
                                       ": incomplete, and no context to continue it: compute its "
                                       "description again"))
                << name << '\n'
                << r.err;
        }
    }
};

}  // namespace

TEST_F(ReliabilityTest, AFullDiskStopsWithTheContextSavedAndResumesExactly) {
    // At two bytes a pixel the counts take 1280 x 1024 x 2 bytes, or 2,560 KiB. The 600 KiB disk
    // below therefore fills partway through, and 8,192 KiB later hold the whole image.
    const std::string dsc = Dsc("big.dsc", Description("BIG", 1280, 1024, 300));
    const auto expected = Reference(dsc, "BIG");
    // With checkpoints off, the stop itself has to save the context; with them on, earlier saves
    // come before the disk fills. The outcome has to be the same.
    for (const char* checkpoint : {"0", "1"}) {
        SCOPED_TRACE(std::string("--checkpoint ") + checkpoint);
        // Declared inside the loop, so that each round starts on an empty file system and unmounts
        // it at its end.
        testing_support::SmallFileSystem small;
        ZELTO_MOUNT_SMALL_FS(small, work, 600);
        const std::string dir = small.Path().string();
        const RunResult full =
            Render({"--quiet", "--checkpoint", checkpoint, "--image-dir", dir, dsc});
        EXPECT_EQ(full.exitCode, 1) << full.err;
        EXPECT_TRUE(Has(full.err, "No space left on device")) << full.err;
        EXPECT_TRUE(Has(full.err, "context saved in " + dir + "/BIG.CTX")) << full.err;
        EXPECT_FALSE(Has(full.err, "no context file could be written")) << full.err;
        // The size of a whole context file. A full disk could also leave a shortened one, which a
        // test for mere existence would accept.
        ASSERT_EQ(ReadBytes(small.Path() / "BIG.CTX").size(), 20738u);

        // Growing the mount frees space while the partial image and its context stay as the failed
        // run left them.
        ASSERT_TRUE(small.Resize(8192));
        const RunResult resumed = Render({"--quiet", "--resume", "--image-dir", dir});
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_TRUE(ReadBytes(small.Path() / "BIG.ZIM") == expected);
        EXPECT_FALSE(fs::exists(small.Path() / "BIG.CTX"));
    }
}

TEST_F(ReliabilityTest, ASecondComputationOfTheSameImageIsRefused) {
    const fs::path img = Dir("img");
    // Same name but another depth, so that anything the second run computed or wrote would belong
    // to a different image than the first.
    const std::string deep = Dsc("deep.dsc", Description("SAME", 320, 240, 3000));
    const std::string shallow = Dsc("shallow.dsc", Description("SAME", 320, 240, 2000));
    const auto expected = Reference(deep, "SAME");

    // The first holds its job at row 40, after a checkpoint.
    Child first = PausedAt(40, {"--checkpoint", "60", "--image-dir", img.string(), deep});
    ASSERT_TRUE(first.ReadUntil("paused at row 40"));
    // Both files are read while the first process is held, so a later difference can come from the
    // second process alone.
    const auto colour = ReadBytes(img / "SAME.CLR");
    const auto header = ReadBytes(img / "SAME.ZIM");

    const RunResult second = Render({"--quiet", "--image-dir", img.string(), shallow});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(
        Has(second.err, (img / "SAME.ZIM").string() + " is being computed by another process"))
        << second.err;
    EXPECT_EQ(ReadBytes(img / "SAME.CLR"), colour) << "nothing of the image is touched";
    const auto after = ReadBytes(img / "SAME.ZIM");
    // Guards the comparison of the first 160 bytes, the header, against running past the end of a
    // shorter file.
    ASSERT_GE(after.size(), 160u);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 160, header.begin()));

    // Its context is in the directory, but it is the first one's to continue.
    const RunResult resume = Render({"--resume", "--image-dir", img.string()});
    // An image in another process's hands is no failure of --resume, hence exit code 0 here and 1
    // for the direct attempt above.
    EXPECT_EQ(resume.exitCode, 0) << resume.err;
    EXPECT_TRUE(Has(resume.err, "being computed by another process; left to it")) << resume.err;
    EXPECT_FALSE(Has(resume.err, "resuming")) << resume.err;

    first.Signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT. Once the process has been collected its hold on the
    // image is gone, and the next --resume may take over.
    EXPECT_EQ(first.Wait().exitCode, 130);
    EXPECT_EQ(Render({"--quiet", "--resume", "--image-dir", img.string()}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(img / "SAME.ZIM") == expected);
}

TEST_F(ReliabilityTest, PlantedLinksAreNeverWrittenThrough) {
    const fs::path img = Dir("img");
    const fs::path outside = tmp.Path() / "precious";
    // The stream is a temporary closed at the end of this statement, so the text is in the file
    // before a run starts.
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
        // Each case has an image name of its own, since the directory is shared and the links stay
        // in it.
        fs::create_symlink(outside, img / c.link);
        std::vector<std::string> args = {"--quiet", "--image-dir", img.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(Dsc(std::string(c.name) + ".dsc", Description(c.name, 16, 12, 50)));
        const RunResult r = Render(args);
        // Whether the run succeeds is left open. What counts is that the link is still a link and
        // that the file it points to keeps its text.
        EXPECT_TRUE(fs::is_symlink(img / c.link));
        std::ifstream in(outside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me") << r.err;
    }
}

TEST_F(ReliabilityTest, FifosAreRefusedWithoutWaiting) {
    const fs::path img = Dir("img");
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here: a
    // program that opened it like a plain file would hang.
    ASSERT_EQ(::mkfifo((img / "MAIN.ZIM").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((work / "pipe.dsc").c_str(), 0600), 0);
    bool hung = false;
    // A description without bounds needs MAIN.ZIM, which is a FIFO.
    const std::string partial = Dsc("partial.dsc", "ITER 50\nIMAGEDESC PART\n");
    // Two bad descriptions in one run: both messages are expected, so the first failure must not
    // keep the second from being tried. The watchdog gives the run 300 waits of 100 ms, about 30
    // seconds, before it kills it.
    RunResult r = Render(
        {"--quiet", "--image-dir", img.string(), (work / "pipe.dsc").string(), partial}, &hung);
    EXPECT_FALSE(hung) << "waited on a FIFO";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.err, "pipe.dsc: cannot read the description file")) << r.err;
    EXPECT_TRUE(Has(r.err, "no MAIN.ZIM in the image directory")) << r.err;

    // --resume looks at every image and context there: a FIFO among them changes nothing.
    ASSERT_EQ(::mkfifo((img / "PIPE.CTX").c_str(), 0600), 0);
    r = Render({"--quiet", "--resume", "--image-dir", img.string()}, &hung);
    // Just the absence of a hang is checked; the exit code of this run is left open.
    EXPECT_FALSE(hung) << "waited on a FIFO";
}

TEST_F(ReliabilityTest, ContextsThatDoNotFitTheirImageAreRefusedAndKept) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("tower.dsc", Description("TOWER", 64, 48, 200));
    const auto expected = Reference(dsc, "TOWER");
    // Checkpoints are not switched off here, and the stop by SIGINT saves a context in any case,
    // so TOWER.CTX is there to be renamed.
    Child child = PausedAt(20, {"--image-dir", img.string(), dsc});
    ASSERT_TRUE(child.ReadUntil("paused at row 20"));
    child.Signal(SIGINT);
    ASSERT_EQ(child.Wait().exitCode, 130);
    // Taken after the child is gone. The refused resume below must leave these bytes as they are,
    // or the later one could not continue from them.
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
    // Proves that the refusal harmed neither file: the same context and the same partial image
    // still lead to the reference.
    r = Render({"--quiet", "--resume", "--image-dir", img.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadBytes(img / "TOWER.ZIM") == expected);
}

TEST_F(ReliabilityTest, AKillBeforeAnyCheckpointLeavesANamedOrphan) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("lost.dsc", Description("LOST", 64, 48, 200));
    Child child = PausedAt(20, {"--checkpoint", "0", "--image-dir", img.string(), dsc});
    ASSERT_TRUE(child.ReadUntil("paused at row 20"));
    // SIGKILL cannot be caught, so the program gets no chance to save a context on its way out,
    // and with --checkpoint 0 none was saved before.
    child.Signal(SIGKILL);
    // Collects the process, so that it no longer holds the image when --resume looks at it;
    // otherwise the image could be reported as being computed by another process.
    child.Wait();
    ASSERT_FALSE(fs::exists(img / "LOST.CTX"));
    ExpectOrphans(img, {"LOST.ZIM"});
}

TEST_F(ReliabilityTest, TheFirstCheckpointComesWithinSeconds) {
    // Deep enough to run for far longer than the first checkpoint takes to come.
    const fs::path img = Dir("img");
    const std::string dsc =
        Dsc("slow.dsc",
            "ULX -0.75\nULY 0.11\nLRX -0.74\nLRY 0.10\nITER 60000\nWIDTH 1280\nHEIGHT 1024\n"
            "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 59999 1 0 (0) CONCATENATE\n"
            "IMAGEDESC SLOW\n");
    // The ordinary program and not the paused one, since the timing of the checkpoint is what is
    // tested. A single thread keeps the computation slow.
    Child child({"--quiet", "--threads", "1", "--image-dir", img.string(), dsc});
    bool saved = false;
    // Looks 300 times at intervals of 100 ms, about 30 seconds and half the 60-second interval,
    // and stops as soon as the file appears.
    for (int i = 0; i < 300 && !saved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        saved = fs::exists(img / "SLOW.CTX");
    }
    // Comes before the assertion, which returns on failure and would leave the child computing.
    child.Signal(SIGKILL);
    child.Wait();
    ASSERT_TRUE(saved) << "no checkpoint within 30 s (the interval is 60 s)";
    const auto ctx = ReadBytes(img / "SLOW.CTX");
    // The job is decoded from these bytes next, so a short file has to end the test here.
    ASSERT_EQ(ctx.size(), 20738u);
    // A job that has not begun stands at row 0, column 0. The sum also accepts progress within the
    // first row: row 0, column 5 gives 5.
    EXPECT_GT(ComputeJob::FromBytes(ctx.data()).row + ComputeJob::FromBytes(ctx.data()).column, 0);
}

TEST_F(ReliabilityTest, AHeaderWithoutRoomRefusesTheStartAndLeavesNothing) {
    // Room for the reserved context and the colour file, but not for the image's header.
    testing_support::SmallFileSystem small;
    // A tmpfs hands out whole pages. With pages of 4 KiB, 28 KiB are seven: the 20,738 bytes of
    // the context take six, the colour file takes the last, and the header finds none.
    ZELTO_MOUNT_SMALL_FS(small, work, 28);
    const std::string dir = small.Path().string();
    const RunResult r =
        Render({"--quiet", "--image-dir", dir, Dsc("tight.dsc", Description("TIGHT", 64, 48, 50))});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "Cannot create image " + dir + "/TIGHT.ZIM: No space left on device"))
        << r.err;
    // The refused start has to take back what it had already created, the reserved context and the
    // colour file included.
    EXPECT_TRUE(fs::is_empty(small.Path())) << "no image, temporary or colour file is left";

    // With nothing left behind, --resume has nothing to report. A leftover image would be named as
    // incomplete and turn the exit code to 1.
    const RunResult resume = Render({"--resume", "--image-dir", dir});
    EXPECT_EQ(resume.exitCode, 0) << resume.err;
    EXPECT_FALSE(Has(resume.err, "TIGHT")) << resume.err;
}

TEST_F(ReliabilityTest, AKillBeforeTheHeaderLeavesANamedOrphan) {
    // A file-size limit of 0 has the kernel kill the process (SIGXFSZ) at its first write: the
    // image it has just created for its lock stays empty.
    const fs::path img = Dir("img");
    // An ignored signal stays ignored in a started program, and the write would then fail with an
    // error instead of killing it. The default action is set here so that the child inherits it.
    std::signal(SIGXFSZ, SIG_DFL);
    // The shell takes the first argument after the script as $0 and the others as $@, so exec
    // starts zelto-render with its own arguments. As exec keeps the process, the limit applies to
    // it and its death by signal is what Wait sees. Messages go to a pipe, which a file-size limit
    // does not touch.
    Child child({"-c", "ulimit -f 0 && exec \"$0\" \"$@\"", ZELTO_RENDER_BIN, "--quiet",
                 "--image-dir", img.string(), Dsc("early.dsc", Description("EARLY", 16, 12, 50))},
                "/bin/sh");
    EXPECT_EQ(child.Wait().exitCode, -1) << "killed by a signal";
    ASSERT_TRUE(fs::exists(img / "EARLY.ZIM"));
    ASSERT_EQ(fs::file_size(img / "EARLY.ZIM"), 0u);
    ExpectOrphans(img, {"EARLY.ZIM"});
}

TEST_F(ReliabilityTest, ImagesShorterThanAHeaderAreNamedAsIncomplete) {
    // What a kill between creating an image and writing its header leaves, or one during it.
    const fs::path img = Dir("img");
    testing_support::WriteBytes(img / "EMPTY.ZIM", {});
    // 100 bytes are more than nothing and fewer than the 160 of a header, as when the write of it
    // was cut off.
    testing_support::WriteBytes(img / "CUT.ZIM", std::vector<unsigned char>(100, 0));
    ExpectOrphans(img, {"EMPTY.ZIM", "CUT.ZIM"});
    // Named by the directory as the user gave it, not by where it lies on the host.
    const RunResult relative = Child({"-c", "cd \"$0\" && exec \"$1\" --resume --image-dir img",
                                      img.parent_path().string(), ZELTO_RENDER_BIN},
                                     "/bin/sh")
                                   .Wait();
    // This run starts inside the parent directory with the relative path img: the shell changes to
    // $0 and then executes $1. The two checks below require that spelling and rule out the
    // absolute one.
    EXPECT_EQ(relative.exitCode, 1);
    EXPECT_TRUE(Has(relative.err, "zelto-render: img/EMPTY.ZIM: incomplete")) << relative.err;
    EXPECT_FALSE(Has(relative.err, img.string())) << relative.err;
}

TEST_F(ReliabilityTest, PlantedHardLinksAreNeverWrittenThrough) {
    const fs::path outside = tmp.Path() / "precious";
    std::ofstream(outside) << "keep me";
    // The zoom cases compute three frames between this description and the next. The frames are
    // named after this one, ZA0000 to ZA0002, and the planted links aim at the middle frame.
    const std::string zoomFrom = Dsc("za.dsc", Description("ZA", 16, 12, 50));
    const std::string zoomTo =
        Dsc("zb.dsc",
            "ULX -0.75\nULY 0.13\nLRX -0.74\nLRY 0.12\nITER 90\nWIDTH 16\nHEIGHT 12\n"
            "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 89 1 0 (0) CONCATENATE\n"
            "IMAGEDESC ZB\n");
    struct Case {
        const char* what;
        const char* link;  // planted in the image directory
        std::vector<std::string> args;
    } cases[] = {
        {"image", "EVIL.ZIM", {Dsc("evil.dsc", Description("EVIL", 16, 12, 50))}},
        {"image in other letters", "evil.zim", {Dsc("evil.dsc", Description("EVIL", 16, 12, 50))}},
        {"colour file", "EVIL.CLR", {Dsc("evil.dsc", Description("EVIL", 16, 12, 50))}},
        {"BMP", "Evil.BMP", {"--bmp", Dsc("evil.dsc", Description("EVIL", 16, 12, 50))}},
        {"PNG", "evil.png", {"--png", Dsc("evil.dsc", Description("EVIL", 16, 12, 50))}},
        {"zoom frame's image", "ZA0001.ZIM", {"--zoom-frames", "3", zoomFrom, zoomTo}},
        {"zoom frame's colour file", "za0001.clr", {"--zoom-frames", "3", zoomFrom, zoomTo}},
        {"zoom frame's PNG", "ZA0001.PNG", {"--png", "--zoom-frames", "3", zoomFrom, zoomTo}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse the image names EVIL and ZA, so each needs an empty directory for the
        // planted link to be the one obstacle in it.
        const fs::path img = Dir("img" + std::to_string(++n));
        // A hard link is a second name for the same file and cannot be told from an ordinary one
        // by its type, just by its link count. It also requires both names to be on one file
        // system.
        fs::create_hard_link(outside, img / c.link);
        std::vector<std::string> args = {"--quiet", "--image-dir", img.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Render(args);
        // Unlike with the symbolic links above, the run has to succeed: the planted name is
        // replaced, not refused.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(outside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me") << r.err;
        // The program's file is a new one of its own under the name.
        EXPECT_EQ(fs::hard_link_count(img / c.link), 1u);
        // "keep me" is 7 bytes long, so a larger file under the planted spelling shows that the
        // output really arrived there, also where the case of the letters differs from the
        // program's own.
        EXPECT_GT(fs::file_size(img / c.link), 7u);
    }
    // After the last case no directory still shares the file: its own name is the single one left.
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
}

TEST_F(ReliabilityTest, AContextTheImageDirectoryCannotTakeIsSavedInTheStateDirectory) {
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("ro.dsc", Description("RO", 64, 48, 200));
    const auto expected = Reference(dsc, "RO");
    // No checkpoint before the directory turns read-only: only the stop can save the rows.
    testing_support::ReadOnlyView readOnly;
    RunResult stopped;
    // A failed ASSERT in the helper returns from the helper alone; this macro ends the test as
    // well. A skip is no fatal failure, which is why IsSkipped is asked separately.
    ASSERT_NO_FATAL_FAILURE(StopUnderReadOnly(
        {"--checkpoint", "0", "--image-dir", img.string(), dsc}, img, readOnly, stopped));
    if (IsSkipped())
        return;
    // Still read-only, --resume finds the context but cannot write the image: it says why.
    const RunResult early = Render({"--resume", "--image-dir", img.string()});
    // Ends the view before any check is made; the results of both runs are already stored.
    readOnly.Undo();
    // Joined as strings because img is absolute: the / operator of a path would drop everything
    // before it. The context lies below the state directory under the image directory's full path,
    // so images of one name in different directories do not collide.
    const fs::path saved = tmp.Path().string() + "/state/zelto/contexts" + img.string() + "/RO.CTX";
    EXPECT_EQ(stopped.exitCode, 130) << stopped.err;
    EXPECT_TRUE(Has(stopped.err, "stopped at row 20 of 48; context saved in " + saved.string()))
        << stopped.err;
    EXPECT_EQ(ReadBytes(saved).size(), 20738u);
    // The context may exist in one place alone, or a later --resume would have two to choose from.
    EXPECT_FALSE(fs::exists(img / "RO.CTX"));
    EXPECT_EQ(early.exitCode, 1) << early.err;
    EXPECT_TRUE(Has(early.err, (img / "RO.ZIM").string() +
                                   ": cannot be opened to continue the context " + saved.string() +
                                   ": Read-only file system; both are kept"))
        << early.err;
    EXPECT_FALSE(Has(early.err, "Cannot find image")) << early.err;

    // Writable again, --resume finds it there and completes the image.
    const RunResult resumed = Render({"--resume", "--image-dir", img.string()});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_TRUE(Has(resumed.err, "RO: resuming at row 20 of 48")) << resumed.err;
    EXPECT_TRUE(ReadBytes(img / "RO.ZIM") == expected);
    // A finished image leaves no context in the state directory either; a stale one could be taken
    // up again later.
    EXPECT_FALSE(fs::exists(saved));
}

TEST_F(ReliabilityTest, AZoomFrameStoppedInAReadOnlyDirectoryContinuesOnTheSameCommand) {
    const fs::path img = Dir("img");
    // The order matters: the reference run below replaces element 1, the image directory, in its
    // copy of this list.
    const std::vector<std::string> zoom = {
        "--image-dir",
        img.string(),
        "--zoom-frames",
        "3",
        Dsc("za.dsc", Description("ZA", 64, 48, 50)),
        Dsc("zb.dsc",
            "ULX -0.75\nULY 0.13\nLRX -0.74\nLRY 0.12\nITER 90\nWIDTH 64\nHEIGHT 48\n"
            "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 89 1 0 (0) CONCATENATE\n"
            "IMAGEDESC ZB\n")};
    const fs::path ref = Dir("ref");
    std::vector<std::string> whole = zoom;
    whole[1] = ref.string();
    ASSERT_EQ(Render(whole).exitCode, 0);

    std::vector<std::string> paused = zoom;
    // Without checkpoints no context reaches the image directory before it turns read-only. The
    // insertion shifts the positions in this copy alone.
    paused.insert(paused.begin(), {"--checkpoint", "0"});
    testing_support::ReadOnlyView readOnly;
    RunResult stopped;
    ASSERT_NO_FATAL_FAILURE(StopUnderReadOnly(paused, img, readOnly, stopped));
    if (IsSkipped())
        return;
    readOnly.Undo();
    EXPECT_EQ(stopped.exitCode, 130) << stopped.err;
    const fs::path stateDir = tmp.Path().string() + "/state/zelto/contexts" + img.string();
    // The first job to reach row 20 is the one held, and that may be frame 0 or frame 1. Each
    // exists gives 0 or 1, so the sum demands exactly one saved context.
    ASSERT_EQ(fs::exists(stateDir / "ZA0000.CTX") + fs::exists(stateDir / "ZA0001.CTX"), 1)
        << stopped.err;

    // The context in the state directory is found: the frame continues where it stopped.
    const RunResult again = Render(zoom);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(Has(again.err, ": resuming at row 20 of 48")) << again.err;
    for (const auto& e : fs::directory_iterator(ref))
        EXPECT_TRUE(ReadBytes(img / e.path().filename()) == ReadBytes(e.path()))
            << e.path().filename();
    EXPECT_TRUE(fs::is_empty(stateDir));
}

TEST_F(ReliabilityTest, PicturesComeFromTheImageComputedEvenWhenItsFileIsSwapped) {
    const fs::path img = Dir("img");
    const fs::path other = Dir("other");
    // Makes a complete, valid image of the same name but another size, so that a picture made from
    // the wrong file shows in its dimensions.
    ASSERT_EQ(Render({"--quiet", "--image-dir", other.string(),
                      Dsc("small.dsc", Description("SWAP", 16, 12, 50))})
                  .exitCode,
              0);
    const std::string go = (work / "go").string();
    Child child = PausedAtUntil(
        20, go,
        {"--bmp", "--image-dir", img.string(), Dsc("swap.dsc", Description("SWAP", 64, 48, 200))});
    ASSERT_TRUE(child.ReadUntil("paused at row 20"));
    // The rename puts the small image under the name while the child still has its own file open.
    // It has to come before the go file is written, which lets the child run on.
    fs::rename(other / "SWAP.ZIM", img / "SWAP.ZIM");
    std::ofstream(go) << "";
    const RunResult r = child.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The picture is 64 x 48, as computed, not the 16 x 12 of the file now under the name.
    const auto bmp = ReadBytes(img / "SWAP.bmp");
    // A BMP keeps its width at offset 18 and its height at offset 22, four bytes each, so 26 bytes
    // are needed. The low two bytes suffice for 64 and 48.
    ASSERT_GE(bmp.size(), 26u);
    EXPECT_EQ(platform::GetU16(&bmp[18]), 64) << r.err;
    EXPECT_EQ(platform::GetU16(&bmp[22]), 48);
}
