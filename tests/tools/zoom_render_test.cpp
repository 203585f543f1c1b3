// zelto-render --zoom-frames as users and batch systems run it: the built binary, shards one after
// another, at once, killed and run again, all giving the files of one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image/image_header.h"
#include "image/image_lock.h"
#include "support/temp_dir.h"
#include "tools/child_process.h"
#include "tools/render_fixture.h"
#include "tools/render_progress.h"

using testing_support::Child;
using testing_support::PausedAt;
using testing_support::ReadBytes;
using testing_support::Render;
using testing_support::RunResult;
namespace fs = std::filesystem;

namespace {

// Small and shallow, so that a whole zoom takes a moment; the first band's end and a second band
// show the scaling with the depth.
constexpr const char* kFrom =
    "ULX -2.000000000000000000000\nULY 1.125000000000000000000\n"
    "LRX 1.000000000000000000000\nLRY -1.125000000000000000000\n"
    "ITER 48\nWIDTH 64\nHEIGHT 48\n"
    "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\n"
    "RANGE 1 36 RGBSYM REDTOGREEN (0,0,0)-(255,255,255)\n"
    "BAND 0 23 1 0 (0,1) CONCATENATE\nBAND 24 47 2 0 (1) ALTERNATE\nIMAGEDESC wide\n";
// Same size as kFrom and the same 4:3 shape, but 256 times narrower: 3 / 0.01171875 = 256. The
// limit grows from 48 to 192, and no colours are given.
constexpr const char* kTo =
    "ULX -0.748046875\nULY 0.12939453125\nLRX -0.736328125\nLRY 0.12060546875\n"
    "ITER 192\nWIDTH 64\nHEIGHT 48\nIMAGEDESC DEEP\n";
// Frames are numbered 0 to 6. File names built with "WIDE000" allow one digit only, and the shard
// tables and expected messages are written out for seven, so a change here reaches all of them.
constexpr unsigned kFrames = 7;

using Files = std::map<std::string, std::vector<unsigned char>>;

// Takes every entry whatever its extension, so a context or other file left behind also shows up
// as a difference.
Files Contents(const fs::path& dir) {
    Files out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = ReadBytes(e.path());
    return out;
}

// The names come out in the map's sorted order, so lists compared with them must be sorted too.
std::vector<std::string> NamesOf(const Files& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

// The environment of this process with some variables added.
class Environment {
  public:
    // The pointers are collected in a second pass, once m_text has its final size. Growing the
    // vector moves its strings, and a short string may keep its characters inside the object,
    // which would leave earlier pointers dangling.
    explicit Environment(const std::vector<std::string>& extra) {
        for (char** e = environ; *e; ++e)
            m_text.emplace_back(*e);
        m_text.insert(m_text.end(), extra.begin(), extra.end());
        for (std::string& t : m_text)
            m_pointers.push_back(t.data());
        // The null pointer marks the end of the list, as in environ itself.
        m_pointers.push_back(nullptr);
    }
    // The array and the texts belong to this object, so it has to outlive the start of the child
    // that is given them.
    char** Get() { return m_pointers.data(); }

  private:
    std::vector<std::string> m_text;
    std::vector<char*> m_pointers;
};

struct ZoomTest : testing_support::RenderFixture {
    std::string from = Dsc("from.dsc", kFrom);
    std::string to = Dsc("to.dsc", kTo);

    // Without quiet, the messages are there to be read.
    std::vector<std::string> Zoom(const fs::path& dir, std::vector<std::string> more = {},
                                  bool quiet = true) {
        // The order is options, then more, then the two descriptions: shard 1 of 3 gives --quiet
        // --image-dir DIR --zoom-frames 7 --shard 1/3 from to.
        std::vector<std::string> args{"--image-dir", dir.string(), "--zoom-frames",
                                      std::to_string(kFrames)};
        if (quiet)
            args.insert(args.begin(), "--quiet");
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {from, to});
        return args;
    }
    // The files of the whole zoom computed by one process.
    const Files& OneRun() {
        // Computed on the first call and kept for the rest of the test. GoogleTest builds a new
        // fixture for each test, so nothing is carried from one test to another.
        if (m_oneRun.empty()) {
            const fs::path dir = Dir("one");
            m_oneRunResult = Render(Zoom(dir));
            m_oneRun = Contents(dir);
        }
        // Outside the if, so that a failed reference run is reported to every caller and not just
        // to the first.
        EXPECT_EQ(m_oneRunResult.exitCode, 0) << m_oneRunResult.err;
        return m_oneRun;
    }

  private:
    Files m_oneRun;
    RunResult m_oneRunResult;
};

TEST_F(ZoomTest, FirstAndLastFramesAreTheDescriptionsImages) {
    const Files& frames = OneRun();
    std::vector<std::string> expected;
    // Seven frames with three files each give 21 names. The extensions are listed alphabetically
    // to match the order of NamesOf.
    for (unsigned k = 0; k < kFrames; ++k) {
        for (const char* ext : {".CLR", ".DSC", ".ZIM"})
            expected.push_back("WIDE000" + std::to_string(k) + ext);
    }
    EXPECT_EQ(NamesOf(frames), expected);

    const fs::path ends = Dir("ends");
    ASSERT_EQ(Render({"--quiet", "--image-dir", ends.string(), from, to}).exitCode, 0);
    // Frame 0 must equal the image of from, and frame 6, the last of seven, the image of to. Both
    // ends come from a plain run without --zoom-frames.
    struct {
        const char *frame, *image;
    } const pairs[] = {{"WIDE0000", "WIDE"}, {"WIDE0006", "DEEP"}};
    for (const auto& p : pairs) {
        const auto& got = frames.at(std::string(p.frame) + ".ZIM");
        const auto want = ReadBytes(ends / (std::string(p.image) + ".ZIM"));
        // This has to be an assertion that stops the test: the std::equal below is given no end
        // for its second range and relies on equal lengths.
        ASSERT_EQ(got.size(), want.size()) << p.frame;
        ImageHeader a = ImageHeader::FromBytes(got.data());
        ImageHeader b = ImageHeader::FromBytes(want.data());
        EXPECT_EQ(a.Name(), p.frame);
        // Only the name differs: bounds, size, depth, statistics and every count are the same.
        a.SetName("");
        // With both names emptied, the headers can be compared as whole byte blocks, which covers
        // every other field at once.
        b.SetName("");
        EXPECT_EQ(a.ToBytes(), b.ToBytes()) << p.frame;
        EXPECT_TRUE(std::equal(got.begin() + ImageHeader::kSize, got.end(),
                               want.begin() + ImageHeader::kSize))
            << p.frame;
    }
    // The first frame is coloured as the first description colours its image.
    EXPECT_EQ(frames.at("WIDE0000.CLR"), ReadBytes(ends / "WIDE.CLR"));
}

TEST_F(ZoomTest, AnyFrameComputedAloneFromItsDescriptionIsTheSame) {
    const Files& frames = OneRun();
    const fs::path alone = Dir("alone");
    // The description that the zoom wrote for a middle frame is fed back as ordinary input. The
    // images can match only if its text holds the bounds, depth and colours without loss.
    const std::string dsc = Dsc("WIDE0003.DSC", std::string(frames.at("WIDE0003.DSC").begin(),
                                                            frames.at("WIDE0003.DSC").end()));
    ASSERT_EQ(Render({"--quiet", "--image-dir", alone.string(), dsc}).exitCode, 0);
    EXPECT_EQ(ReadBytes(alone / "WIDE0003.ZIM"), frames.at("WIDE0003.ZIM"));
    EXPECT_EQ(ReadBytes(alone / "WIDE0003.CLR"), frames.at("WIDE0003.CLR"));
}

// RunsName uses these values as indexes, so the order here and the order of its names must stay
// the same.
enum class Runs {
    kInTurn,
    kAtOnce,
    kWholeRunsAtOnce,
    kArrayTasks,
    kKilledAfterCheckpoint,
    kKilledWithout
};

class ZoomShards : public ZoomTest, public testing::WithParamInterface<Runs> {};

// Whatever way the work is divided, interrupted or repeated, each case must leave in the shared
// directory exactly the files of the reference run.
TEST_P(ZoomShards, GiveTheFilesOfOneRun) {
    const Files& reference = OneRun();
    const fs::path dir = Dir("shared");
    // With seven frames, shard 0 gets 0, 3 and 6, shard 1 gets 1 and 4, and shard 2 gets 2 and 5.
    constexpr unsigned kShards = 3;
    auto shard = [&](unsigned i, bool quiet = true) {
        return Zoom(dir, {"--shard", std::to_string(i) + "/" + std::to_string(kShards)}, quiet);
    };
    switch (GetParam()) {
        case Runs::kInTurn:
            // Out of order on purpose: no shard may depend on an earlier one having run.
            for (unsigned i : {2u, 0u, 1u})
                ASSERT_EQ(Render(shard(i)).exitCode, 0);
            break;
        case Runs::kAtOnce: {
            std::vector<std::unique_ptr<Child>> running;
            for (unsigned i = 0; i < kShards; ++i)
                running.push_back(std::make_unique<Child>(shard(i)));
            // Waiting starts only after all the children have been launched; waiting inside the
            // first loop would run them in turn.
            for (auto& c : running) {
                const RunResult r = c->Wait();
                EXPECT_EQ(r.exitCode, 0) << r.err;
            }
            break;
        }
        case Runs::kWholeRunsAtOnce: {
            // Every process wants every frame: the locks give each frame to one of them.
            std::vector<std::unique_ptr<Child>> running;
            for (unsigned i = 0; i < kShards; ++i) {
                // Not quiet, because the number of computed frames is read from the messages
                // below.
                running.push_back(std::make_unique<Child>(Zoom(dir, {}, false)));
            }
            unsigned computed = 0;
            for (auto& c : running) {
                const RunResult r = c->Wait();
                EXPECT_EQ(r.exitCode, 0) << r.err;
                unsigned n = 0;
                const auto at = r.err.find("frames computed");
                ASSERT_NE(at, std::string::npos) << r.err;
                // Searching back from "frames computed" finds the last colon and space before the
                // count, and + 2 steps over them. In ": 6 frames computed" the scan then reads 6.
                ASSERT_EQ(std::sscanf(r.err.c_str() + r.err.rfind(": ", at) + 2, "%u", &n), 1);
                computed += n;
            }
            // A sum below seven would mean that a frame was not computed in these runs, a sum
            // above it that one was computed twice.
            EXPECT_EQ(computed, kFrames);
            break;
        }
        case Runs::kArrayTasks:
            // As a Slurm array --array=1-3 starts them: the shard from the task's variables.
            for (unsigned id : {3u, 1u, 2u}) {
                // The smallest task number is 1, so tasks 3, 1 and 2 stand for shards 2, 0 and 1
                // of 3.
                Environment env({"SLURM_ARRAY_TASK_ID=" + std::to_string(id),
                                 "SLURM_ARRAY_TASK_COUNT=3", "SLURM_ARRAY_TASK_MIN=1"});
                const RunResult r = Child(Zoom(dir), ZELTO_RENDER_BIN, env.Get()).Wait();
                ASSERT_EQ(r.exitCode, 0) << r.err;
                // Counts the files gathered so far, three to a frame: task 3 brings 2 frames (6
                // files), task 1 adds 3 for a total of 5 (15 files), and task 2 adds the last 2
                // (21 files).
                EXPECT_EQ(Contents(dir).size(), 3u * (id == 3 ? 2 : id == 1 ? 5 : kFrames));
            }
            break;
        case Runs::kKilledAfterCheckpoint:
        case Runs::kKilledWithout: {
            // Shard 1 is killed in its first frame (frame 1), with or without a checkpoint
            // there; then every shard runs again.
            const bool checkpoint = GetParam() == Runs::kKilledAfterCheckpoint;
            std::vector<std::string> args = shard(1, false);  // its messages are waited for
            args.insert(args.begin(), {"--checkpoint", checkpoint ? "3600" : "0"});
            // The child stops halfway down the 48 rows, and the signal is sent only after its
            // message has been read, so the kill surely lands inside frame 1.
            Child killed = PausedAt(24, args);
            ASSERT_TRUE(killed.ReadUntil("paused at row 24"));
            // SIGKILL cannot be caught, so the process has no chance to save a context on its way
            // out. What is on disk is what it wrote before.
            killed.Signal(SIGKILL);
            EXPECT_EQ(killed.Wait().exitCode, -1);
            ASSERT_EQ(fs::exists(dir / "WIDE0001.CTX"), checkpoint);
            // A shorter file proves that the frame was really interrupted; a complete one would
            // make the second run trivial.
            EXPECT_LT(fs::file_size(dir / "WIDE0001.ZIM"), reference.at("WIDE0001.ZIM").size());
            std::string killedShard;  // what shard 1 says when it runs again
            for (unsigned i = 0; i < kShards; ++i) {
                const RunResult r = Render(shard(i, false));
                ASSERT_EQ(r.exitCode, 0) << r.err;
                // Only shard 1 owns frame 1, so only its messages can tell whether the frame was
                // resumed or begun again.
                killedShard += i == 1 ? r.err : "";
            }
            // It continues from the checkpoint where there is one.
            EXPECT_EQ(killedShard.find("WIDE0001: resuming at row 24") != std::string::npos,
                      checkpoint)
                << killedShard;
            break;
        }
    }
    const Files shared = Contents(dir);
    // Comparing the names first also catches extra files, such as a context that outlived its
    // frame; the loop below looks only at names in the reference.
    EXPECT_EQ(NamesOf(shared), NamesOf(reference));
    for (const auto& [name, bytes] : reference)
        EXPECT_TRUE(shared.count(name) && shared.at(name) == bytes) << name << " differs";
}

std::string RunsName(const testing::TestParamInfo<Runs>& info) {
    const char* const names[] = {
        "InTurn",       "AtOnce", "WholeRunsAtOnce", "ArrayTasks", "KilledAfterCheckpoint",
        "KilledWithout"};
    return names[static_cast<int>(info.param)];
}

// A new value of Runs is not run until it is listed here, and it needs a name in RunsName as well.
INSTANTIATE_TEST_SUITE_P(Zoom, ZoomShards,
                         testing::Values(Runs::kInTurn, Runs::kAtOnce, Runs::kWholeRunsAtOnce,
                                         Runs::kArrayTasks, Runs::kKilledAfterCheckpoint,
                                         Runs::kKilledWithout),
                         RunsName);

// Each shard run alone into an empty directory computes its own frames and no other: every frame
// of the zoom belongs to exactly one shard of a division.
TEST_F(ZoomTest, EachShardAloneComputesExactlyItsFrames) {
    const struct {
        std::vector<std::string> shardArgs;
        std::vector<std::string> environment;  // a Slurm array task's variables
        std::vector<unsigned> frames;
    } cases[] = {
        {{"--shard", "0/3"}, {}, {0, 3, 6}},
        {{"--shard", "1/3"}, {}, {1, 4}},
        {{"--shard", "2/3"}, {}, {2, 5}},
        {{"--shard", "0/1"}, {}, {0, 1, 2, 3, 4, 5, 6}},
        {{"--shard", "6/7"}, {}, {6}},
        {{"--shard", "3/8"}, {}, {3}},
        {{"--shard", "7/8"}, {}, {}},
        // --array=1-2: tasks 1 and 2 are shards 0/2 and 1/2.
        {{},
         {"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_COUNT=2", "SLURM_ARRAY_TASK_MIN=1"},
         {0, 2, 4, 6}},
        {{},
         {"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_COUNT=2", "SLURM_ARRAY_TASK_MIN=1"},
         {1, 3, 5}},
    };
    unsigned run = 0;
    for (const auto& c : cases) {
        const std::string what =
            ::testing::PrintToString(c.shardArgs) + ::testing::PrintToString(c.environment);
        SCOPED_TRACE(what);
        // A fresh directory for each case, since files left by an earlier shard would hide what
        // this one computed.
        const fs::path dir = Dir("alone" + std::to_string(run++));
        Environment env(c.environment);
        const RunResult r = Child(Zoom(dir, c.shardArgs), ZELTO_RENDER_BIN, env.Get()).Wait();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> want;
        for (const unsigned k : c.frames) {
            char name[16];
            std::snprintf(name, sizeof name, "WIDE%04u", k);
            for (const char* ext : {".CLR", ".DSC", ".ZIM"})
                want.push_back(name + std::string(ext));
        }
        // The expected names are sorted to match NamesOf, so the frames in the table may stand in
        // any order.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(NamesOf(Contents(dir)), want);
    }
}

TEST_F(ZoomTest, ACompleteRunOnlyChecks) {
    const fs::path dir = Dir("again");
    ASSERT_EQ(Render(Zoom(dir)).exitCode, 0);
    const Files before = Contents(dir);
    // The same zoom again, this time with messages, so that its count of computed and already
    // complete frames can be read.
    const RunResult r = Render(Zoom(dir, {}, false));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("0 frames computed, 7 already complete"), std::string::npos) << r.err;
    EXPECT_EQ(Contents(dir), before);
}

TEST_F(ZoomTest, AFrameAnotherProcessComputesIsLeftToIt) {
    // Placed on the C drive of the fixture so that the lock's DOS path below and the directory
    // given to zelto-render mean the same file.
    const fs::path dir = tmp.OnC("LOCKED");
    fs::create_directories(dir);
    {
        // As a computation holds it: the lock on the image file, taken before anything is
        // written.
        CImageLock other;
        // The lock is held until the end of this block. Taking it leaves an empty WIDE0002.ZIM,
        // which explains the size of 0 expected below.
        ASSERT_EQ(other.Acquire("C:\\LOCKED\\WIDE0002.ZIM", true), CImageLock::Result::kLocked);
        const RunResult r = Render(Zoom(dir, {}, false));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("WIDE0002: being computed by another process; left to it"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("6 frames computed, 0 already complete, 1 left to another"),
                  std::string::npos)
            << r.err;
        // Still empty and without a description beside it: a process that fails to get the lock
        // must write nothing for that frame.
        EXPECT_EQ(fs::file_size(dir / "WIDE0002.ZIM"), 0u);
        EXPECT_FALSE(fs::exists(dir / "WIDE0002.DSC"));
    }
    // With the lock released, a second run fills in the one open frame. The empty image file must
    // not count as complete or as belonging to another zoom.
    ASSERT_EQ(Render(Zoom(dir)).exitCode, 0);
    EXPECT_EQ(Contents(dir), OneRun());
}

TEST_F(ZoomTest, BadPairsAreRefused) {
    const std::string small = Dsc("small.dsc",
                                  "ULX -2\nULY 1.125\nLRX 1\nLRY -1.125\nITER 48\n"
                                  "WIDTH 32\nHEIGHT 24\nIMAGEDESC SMALL\n");
    const std::string flat = Dsc("flat.dsc",
                                 "ULX 0.25\nULY 0\nLRX 0.25\nLRY 0\nITER 48\n"
                                 "WIDTH 64\nHEIGHT 48\nIMAGEDESC FLAT\n");
    const std::string missing = (work / "missing.dsc").string();
    struct {
        std::vector<std::string> args;
        // 1 where the command line is well formed but a description is unusable, 2 where the
        // command line itself is wrong.
        int exit;
        const char* message;
    } const cases[] = {
        {{"--zoom-frames", "7", from, small}, 1, "differ in size (64 x 48 and 32 x 24)"},
        {{"--zoom-frames", "7", flat, to}, 1, "line 3: ULX 0.25 is not left of LRX 0.25"},
        {{"--zoom-frames", "7", from, missing}, 1, "missing.dsc: cannot read the description"},
        {{"--zoom-frames", "1", from, to}, 2, "--zoom-frames needs a number of frames from 2"},
        {{"--zoom-frames", "0", from, to}, 2, "--zoom-frames needs a number of frames from 2"},
        {{"--zoom-frames", "-3", from, to}, 2, "--zoom-frames needs a number of frames from 2"},
        {{"--zoom-frames", "7", from}, 2, "needs two description files"},
        {{"--zoom-frames", "7", "--frame-prefix", "TOOLONGPFX", from, to}, 2, "--frame-prefix"},
        {{"--zoom-frames", "7", "--frame-prefix", "A.B", from, to}, 2, "--frame-prefix"},
        {{"--zoom-frames", "7", "--shard", "3/3", from, to}, 2, "--shard needs I/N"},
        {{"--shard", "0/2", from}, 2, "go with --zoom-frames"},
        {{"--zoom-frames", "7", "--resume", from, to}, 2, "--resume does not go with"},
    };
    for (const auto& c : cases) {
        const fs::path dir = Dir("refused");
        std::vector<std::string> args{"--image-dir", dir.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Render(args);
        EXPECT_EQ(r.exitCode, c.exit) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Refusal has to come before the first file is written. All cases share one directory, so
        // this also shows that the next one starts with it empty.
        EXPECT_TRUE(fs::is_empty(dir)) << c.message;
    }
}

TEST_F(ZoomTest, FramesOfAnotherZoomAreNotOverwritten) {
    const fs::path dir = Dir("taken");
    ASSERT_EQ(Render(Zoom(dir)).exitCode, 0);
    const Files before = Contents(dir);
    // With five frames instead of seven, frame 0 is still the image of from, but frame 1 lies a
    // quarter of the way along instead of a sixth. WIDE0001 is therefore the first name to clash.
    const RunResult r = Render({"--image-dir", dir.string(), "--zoom-frames", "5", from, to});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("WIDE0001.ZIM: holds another image"), std::string::npos) << r.err;
    EXPECT_EQ(Contents(dir), before);
}

TEST(ZoomProgress, OnATerminalOneLineIsRedrawn) {
    std::ostringstream out;
    Progress progress(out, true, false);
    ComputeJob job;
    job.width = 64;
    job.height = 48;
    job.header.limit = 100;
    Progress::Sequence s;
    s.total = 3;
    for (unsigned frame = 0; frame < 3; ++frame) {
        // Counts the frames finished before this one, so the third frame is shown as 2/3. It is
        // set before Begin so that the frame's line already carries it.
        s.done = frame;
        progress.SetSequence(s);
        job.row = 0;
        progress.Begin("F000" + std::to_string(frame), job);
        // 24 of 48 rows is 50%, which fills 15 of the 30 places in the bar expected below.
        job.row = 24;
        progress.End(job);
    }
    EXPECT_EQ(out.str().find('\n'), std::string::npos) << out.str();
    EXPECT_NE(
        out.str().find("\r2/3 frames  F0002 [###############...............]  50%  24/48 rows"),
        std::string::npos)
        << out.str();
    // The line break comes only here, after the last frame; until then each update returns to the
    // start of the line with \r.
    progress.EndSequence();
    EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
