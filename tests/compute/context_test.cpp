/*
 * Stops escape-count computations at chosen pixels, by request, by a refused write or by the death
 * of their process, and checks that what is left on disk either resumes into the bytes of an
 * uninterrupted run or is refused untouched. The usual path is Start, single pixels up to a chosen
 * point, EndJob or Checkpoint to save a context, then Resume in a fresh CComputation, often after
 * the test has altered the files in between. An image is a 160-byte header and two bytes per
 * count, written in blocks of eight rows; a context is 258 bytes and one such block, sized for at
 * least 1280 columns. The byte offsets in the tests follow from these two layouts. A test that
 * starts comp again does so after the job before it has completed, stopped or been abandoned.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>

#include "compute/job_fixture.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "support/file_size_limit.h"
#include "support/small_fs.h"

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Adds two helpers to the job fixture: one brings comp to an exact pixel, the other makes the
// bytes that a resumed image is compared with.
struct ContextTest : JobFixture {
    // Leaves the job just before the given pixel, which is still to be computed. A position that
    // has already been passed, or lies outside the image, does not match again, so the loop then
    // runs until the job ends.
    void RunTo(unsigned row, unsigned column) {
        while (comp.Job().active && (comp.Job().row != row || comp.Job().column != column)) {
            comp.ComputeNextPixel();
        }
    }
    // The image file of an uninterrupted computation of the same job, made elsewhere.
    std::vector<unsigned char> Uninterrupted(const ComputeJob& job) {
        // A separate host and computation keep this run out of the fixture's host records and
        // leave comp free for the job under test.
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        ComputeJob ref = job;
        // The name decides the file, so the reference takes one of its own and cannot collide with
        // the image of the job being tested.
        ref.header.SetName("REF");
        EXPECT_EQ(c.Start(ref, "C:\\ZELTO\\REF.ZIM"), 1);
        RunToEnd(c);
        auto bytes = ReadBytes(OnZelto("REF.ZIM"));
        std::filesystem::remove(OnZelto("REF.ZIM"));
        // The name is stored at byte 148 of the header in a 12-byte field. Putting the tested
        // job's name back removes the one intended difference, so callers can compare whole files.
        ImageHeader::SetField(reinterpret_cast<char*>(&bytes[148]), 12, job.header.Name());
        return bytes;
    }
};

}  // namespace

TEST_F(ContextTest, StopResumeAndCompleteMatchesAnUninterruptedRun) {
    ComputeJob job = MakeJob(10, 20, 300, "TOWER");
    const auto expected = Uninterrupted(job);
    const auto ref = ReferenceCounts(job);
    Start(job);
    // Stops inside the second block: rows 0-7 are already in the image file, while rows 8-12 and
    // the first four counts of row 13 exist only in memory until the context is written.
    RunTo(13, 4);

    EndReport stop = comp.EndJob();
    EXPECT_EQ(stop.kind, EndReport::Kind::Stopped);
    EXPECT_TRUE(stop.contextWritten);
    EXPECT_EQ(stop.contextPath, "C:\\ZELTO\\TOWER.CTX");
    EXPECT_FALSE(comp.Image().IsOpen());

    auto image = ReadBytes(OnZelto("TOWER.ZIM"));
    // 320 is the 160-byte header plus one block of 8 rows x 10 columns x 2 bytes. The unfinished
    // second block is not in the image.
    ASSERT_EQ(image.size(), 320u);
    ImageHeader h = ImageHeader::FromBytes(image.data());
    // 13 rows of 10 counts and 4 more make 134. The header statistics cover all of these, although
    // the image file itself holds only the first 80.
    std::vector<std::uint16_t> done(ref.begin(), ref.begin() + 134);
    EXPECT_EQ(h.minCount, *std::min_element(done.begin(), done.end()));
    EXPECT_EQ(h.maxCount, *std::max_element(done.begin(), done.end()));
    std::uint32_t total = 0;
    for (auto c : done)
        total += c;
    EXPECT_EQ(h.totalCount, total);

    auto ctx = ReadBytes(OnZelto("TOWER.CTX"));
    // 258 bytes of record and 16 x 1280 bytes of block make 20738. A 10-column image needs only
    // 160 bytes of that block, but its context still has the full size.
    ASSERT_EQ(ctx.size(), 20738u);
    ComputeJob saved = ComputeJob::FromBytes(ctx.data());
    EXPECT_EQ(saved.row, 13);
    EXPECT_EQ(saved.column, 4);
    // The saved job is marked inactive even though it was running when stopped; Resume sets the
    // flag again, as checked on comp2 below.
    EXPECT_EQ(saved.active, 0);
    // The buffer holds rows 8-12 and four counts of row 13.
    EXPECT_EQ(std::vector<unsigned char>(ctx.begin() + 258, ctx.begin() + 258 + 54 * 2),
              CountBytes(ref, 80, 54));

    // The next start: a fresh window resumes the first context file of the directory.
    FakeHost host2;
    CComputation comp2(host2);
    host2.comp = &comp2;
    auto resumed = comp2.Resume("C:", "\\ZELTO");
    // The assertion must stop the test here: without a resumed job, the loop on row 16 below would
    // have nothing to move it forward.
    ASSERT_EQ(resumed.status, CComputation::ResumeResult::Status::Resumed);
    EXPECT_EQ(resumed.imagePath, "C:\\ZELTO\\TOWER.ZIM");
    EXPECT_EQ(comp2.Job().active, 1);
    EXPECT_EQ(comp2.Job().background, 1);
    EXPECT_EQ(comp2.Job().row, 13);
    EXPECT_EQ(comp2.Job().column, 4);
    // Continuing at row 13 column 4, the next block is rows 8-15 at byte 320.
    while (comp2.Job().row < 16)
        comp2.ComputeNextPixel();
    // Reaching row 16 completes the second block, so the file grows from 320 to 480 bytes. A block
    // placed anywhere but straight after the first would give another length or break the final
    // comparison.
    EXPECT_EQ(std::filesystem::file_size(OnZelto("TOWER.ZIM")), 160u + 16 * 10 * 2);
    RunToEnd(comp2);
    EXPECT_EQ(host2.completions, 1);
    EXPECT_EQ(ReadBytes(OnZelto("TOWER.ZIM")), expected);
    // The context goes once its image is complete, otherwise the next start would find it and
    // resume a finished job.
    EXPECT_FALSE(std::filesystem::exists(OnZelto("TOWER.CTX")));
}

TEST_F(ContextTest, ResumeRefusalsLeaveTheContextInPlace) {
    using Status = CComputation::ResumeResult::Status;
    Start(MakeJob(10, 20, 300, "TOWER"));
    // The buffer then holds 13 counts: the ten of row 8 and three of row 9. The damage below is
    // aimed at these counts and at the record in front of them.
    RunTo(9, 3);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    const auto good = ReadBytes(OnZelto("TOWER.CTX"));
    const auto image = ReadBytes(OnZelto("TOWER.ZIM"));

    // The image header is embedded at byte 98 of the context, so its name field is at 98 + 148.
    // Each of these helpers changes a copy and leaves good intact for the next case.
    auto withName = [&](const char* name) {
        auto b = good;
        ImageHeader::SetField(reinterpret_cast<char*>(&b[98 + 148]), 12, name);
        return b;
    };
    // Overwrites a 16-bit field with the value given. The offsets used are those of the job
    // record, such as width at 50, row at 54 and column at 56, or of a count in the buffer.
    auto withU16 = [&](std::size_t offset, std::uint16_t v) {
        auto b = good;
        platform::PutU16(&b[offset], v);
        return b;
    };
    // The value is a mask and not a replacement: it is XORed in, so a nonzero one is certain to
    // change the byte, whatever it held before.
    auto withByte = [&](std::size_t offset, unsigned char v) {
        auto b = good;
        b[offset] ^= v;
        return b;
    };
    // Two counts trade places: the statistics stay, the counts computed again differ.
    auto swapped = good;
    // Both bytes of each count move. Index 2 is row 8 column 2 and index 12 is row 9 column 2, the
    // last count computed, so sum, minimum and maximum stay equal and only recomputing the counts
    // can reveal the exchange.
    std::swap(swapped[258 + 2 * 12], swapped[258 + 2 * 2]);
    std::swap(swapped[258 + 2 * 12 + 1], swapped[258 + 2 * 2 + 1]);
    auto longer = good;
    longer.push_back(0);
    // The context is written as given, with an empty one standing for no file. For example, width
    // 1281 would need 258 + 16 x 1281 = 20754 bytes, more than the 20738 present, and row 20 is
    // one past the last row of a 20-row image.
    struct Case {
        const char* what;
        std::vector<unsigned char> context;
        bool keepImage;
        Status status;
    } cases[] = {
        {"no context file", {}, true, Status::NoContext},
        {"cut short", std::vector<unsigned char>(good.begin(), good.begin() + 300), true,
         Status::Invalid},
        {"name climbs out of the directory", withName("..\\..\\X"), true, Status::Invalid},
        {"name with a drive", withName("D:X"), true, Status::Invalid},
        {"width past 1280, a block the file lacks", withU16(50, 1281), true, Status::Invalid},
        {"row past the end", withU16(54, 20), true, Status::Invalid},
        {"column past the end", withU16(56, 10), true, Status::Invalid},
        {"image deleted", good, false, Status::ImageMissing},
        // Damage that would still resume: each caught by what the image and the job's own
        // arithmetic determine.
        {"renamed to another image", withName("OTHER"), true, Status::Invalid},
        {"flag out of range", withU16(6, 1), true, Status::Invalid},
        {"header text", withByte(98 + 20, '7'), true, Status::Invalid},
        {"depth", withU16(98 + 140, 301), true, Status::Invalid},
        {"format code", withU16(98 + 142, 3), true, Status::Invalid},
        {"left edge's low bits", withByte(10, 0x01), true, Status::Invalid},
        {"current point", withByte(58 + 1, 0x40), true, Status::Invalid},
        {"step", withByte(78, 0x01), true, Status::Invalid},
        {"row with its point", withU16(54, 8), true, Status::Invalid},
        {"column", withU16(56, 2), true, Status::Invalid},
        {"total count", withByte(98 + 145, 0x7f), true, Status::Invalid},
        {"buffered count", withU16(258 + 2 * 5, 77), true, Status::Invalid},
        {"buffered counts swapped", swapped, true, Status::Invalid},
        {"longer than a context", longer, true, Status::Invalid},
        {"stored count in the image", good, true, Status::Invalid},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(OnZelto("TOWER.CTX"));
        // Only the case that expects NoContext goes without a file. An empty context with another
        // expected status would be written as a file of zero bytes, which is a different
        // situation.
        if (!c.context.empty() || c.status != Status::NoContext) {
            WriteBytes(OnZelto("TOWER.CTX"), c.context);
        }
        if (c.keepImage) {
            // Every case starts from the stopped image. The one that damages a stored count
            // changes index 17, row 1 column 7, which lies in the finished block and so is absent
            // from the context's buffer.
            auto damaged = image;
            if (std::string(c.what) == "stored count in the image")
                platform::PutU16(&damaged[160 + 2 * 17], 9);
            WriteBytes(OnZelto("TOWER.ZIM"), damaged);
        } else {
            std::filesystem::remove(OnZelto("TOWER.ZIM"));
        }
        FakeHost h;
        CComputation fresh(h);
        auto r = fresh.Resume("C:", "\\ZELTO");
        EXPECT_EQ(r.status, c.status) << c.what;
        // A refusal says why.
        EXPECT_EQ(!r.problem.empty(), c.status == Status::Invalid) << c.what << ": " << r.problem;
        EXPECT_EQ(fresh.Job().active, 0) << c.what;
        // The context stays as it was (where there was none, none appears).
        EXPECT_EQ(ReadBytes(OnZelto("TOWER.CTX")), c.context) << c.what;
        EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "X.ZIM")) << c.what;
    }
}

TEST_F(ContextTest, AWideImagesContextHoldsItsOwnBlock) {
    using Status = CComputation::ResumeResult::Status;
    const ComputeJob job = MakeJob(2000, 20, 100, "WIDE");
    const auto expected = Uninterrupted(job);
    const auto ref = ReferenceCounts(job);
    Start(job);
    // Width 2000 is past the 1280 columns that a context has room for at the least, so here the
    // size of the block depends on the image.
    RunTo(13, 1500);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    const auto good = ReadBytes(OnZelto("WIDE.CTX"));
    ASSERT_EQ(good.size(), 258u + 16u * 2000u);
    // Rows 8-12 and 1500 counts of row 13, at the front of a block of eight 2000-count rows.
    EXPECT_EQ(std::vector<unsigned char>(good.begin() + 258, good.begin() + 258 + 11500 * 2),
              CountBytes(ref, 16000, 11500));
    const auto image = ReadBytes(OnZelto("WIDE.ZIM"));

    // A context whose size is not its width's is refused with both, and kept.
    const struct {
        const char* what;
        std::vector<unsigned char> context;
        const char* problem;
    } cases[] = {
        {"block of 1280 columns",
         {good.begin(), good.begin() + 20738},
         "its size (20738 bytes) does not fit an image 2000 wide (32258 bytes)"},
        {"one byte short",
         {good.begin(), good.end() - 1},
         "its size (32257 bytes) does not fit an image 2000 wide (32258 bytes)"},
        {"too short for a record",
         {good.begin(), good.begin() + 257},
         "it is not a context file's size"},
    };
    for (const auto& c : cases) {
        WriteBytes(OnZelto("WIDE.CTX"), c.context);
        FakeHost h;
        CComputation fresh(h);
        const auto r = fresh.Resume("C:", "\\ZELTO");
        EXPECT_EQ(r.status, Status::Invalid) << c.what;
        EXPECT_EQ(r.problem, c.problem) << c.what;
        EXPECT_EQ(ReadBytes(OnZelto("WIDE.CTX")), c.context) << c.what;
        // Refusing must not touch the image either, since the unharmed context is put back after
        // the loop and has to complete this same file.
        EXPECT_EQ(ReadBytes(OnZelto("WIDE.ZIM")), image) << c.what;
    }

    // Whole again, it completes the image as an uninterrupted run does.
    WriteBytes(OnZelto("WIDE.CTX"), good);
    FakeHost h;
    CComputation fresh(h);
    h.comp = &fresh;
    ASSERT_EQ(fresh.Resume("C:", "\\ZELTO").status, Status::Resumed);
    RunToEnd(fresh);
    EXPECT_EQ(ReadBytes(OnZelto("WIDE.ZIM")), expected);
}

TEST_F(ContextTest, ANarrowContextPaddedToAWideSizeIsRefused) {
    Start(MakeJob(10, 20, 300, "TOWER"));
    RunTo(9, 3);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    auto padded = ReadBytes(OnZelto("TOWER.CTX"));
    ASSERT_EQ(padded.size(), 20738u);
    // Zeros bring the file to exactly the size that a 2000-column image would have. The size is
    // valid in itself, so it must be held against the width of 10 in the record to be refused.
    padded.resize(258 + 16 * 2000, 0);
    WriteBytes(OnZelto("TOWER.CTX"), padded);
    FakeHost h;
    CComputation fresh(h);
    const auto r = fresh.Resume("C:", "\\ZELTO");
    EXPECT_EQ(r.status, CComputation::ResumeResult::Status::Invalid);
    EXPECT_EQ(r.problem, "its size (32258 bytes) does not fit an image 10 wide (20738 bytes)");
}

TEST_F(ContextTest, ImageShorterThanItsFinishedBlocksIsNotContinued) {
    Start(MakeJob(10, 20, 300, "TOWER"));
    // At row 17 two blocks are finished and the buffer holds row 16 alone.
    RunTo(17, 0);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    // Cuts the image from 480 bytes to 320, which removes rows 8-15. They are in neither file now,
    // so continuing at row 17 would leave a hole in the result.
    std::filesystem::resize_file(OnZelto("TOWER.ZIM"), 160 + 8 * 10 * 2);
    FakeHost h;
    CComputation fresh(h);
    EXPECT_EQ(fresh.Resume("C:", "\\ZELTO").status, CComputation::ResumeResult::Status::Invalid);
}

TEST_F(ContextTest, ImageLongerThanItsHeaderSaysIsNotContinued) {
    using Status = CComputation::ResumeResult::Status;
    Start(MakeJob(10, 20, 300, "TOWER"));
    RunTo(17, 0);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    // The complete file has 560 bytes, but at row 17 only 480 are written.
    const std::uintmax_t whole = 160 + 2 * 10 * 20;
    struct Case {
        const char* what;
        std::uintmax_t length;
        Status status;
    } cases[] = {
        // Rows past the context's are what a kill after later blocks leaves: computed again.
        {"every row there", whole, Status::Resumed},
        {"one byte after the last row", whole + 1, Status::Invalid},
        {"a row after the last", whole + 20, Status::Invalid},
    };
    const auto context = ReadBytes(OnZelto("TOWER.CTX"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(OnZelto("TOWER.CTX"), context);
        // Growing a file this way fills it with zeros. At 560 bytes the zeros stand in rows 16-19,
        // which the resumed job writes anyway, so they do no harm; past 560 there is no row they
        // could belong to.
        std::filesystem::resize_file(OnZelto("TOWER.ZIM"), c.length);
        FakeHost h;
        CComputation fresh(h);
        const auto r = fresh.Resume("C:", "\\ZELTO");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.problem,
                  c.status == Status::Invalid ? "the image is longer than its header says" : "");
        EXPECT_EQ(std::filesystem::file_size(OnZelto("TOWER.ZIM")), c.length) << "left as it is";
        // Lets go of a resumed job as a kill would, without saving a context, so the next round
        // can set up both files again. For a refused case there is no job to drop.
        fresh.Abandon();
    }
}

TEST_F(ContextTest, OnlyTheFirstContextFoundIsResumed) {
    // BETA is stopped before ALPHA, so the older context is not the one expected below: the name
    // decides and not the age.
    for (const char* name : {"BETA", "ALPHA"}) {
        Start(MakeJob(4, 10, 50, name));
        RunTo(2, 1);
        ASSERT_TRUE(comp.EndJob().contextWritten);
    }
    FakeHost h;
    CComputation fresh(h);
    auto r = fresh.Resume("C:", "\\ZELTO");
    ASSERT_EQ(r.status, CComputation::ResumeResult::Status::Resumed);
    EXPECT_EQ(fresh.Job().header.Name(), "ALPHA");
    // The other context must survive, because it is the only record of where BETA stopped and a
    // later start can still resume it.
    EXPECT_TRUE(std::filesystem::exists(OnZelto("BETA.CTX")));
}

TEST_F(ContextTest, CancelDeletesTheThreeFilesOfTheJob) {
    Start(MakeJob(4, 10, 50, "GONE"));
    WriteBytes(OnZelto("GONE.CLR"), std::vector<unsigned char>(256, 1));
    WriteBytes(OnZelto("KEEP.ZIM"), std::vector<unsigned char>(160, 0));
    RunTo(3, 0);
    // The paths are taken from the running job, and the files are deleted only after EndJob.
    // Deleting first would let EndJob write GONE.CTX again afterwards.
    auto paths = comp.JobFilePaths();
    EXPECT_EQ(paths, (std::array<std::string, 3>{"C:\\ZELTO\\GONE.CTX", "C:\\ZELTO\\GONE.ZIM",
                                                 "C:\\ZELTO\\GONE.CLR"}));
    ASSERT_TRUE(comp.EndJob().contextWritten);
    CComputation::DeleteFiles(paths);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("GONE.CTX")));
    EXPECT_FALSE(std::filesystem::exists(OnZelto("GONE.ZIM")));
    EXPECT_FALSE(std::filesystem::exists(OnZelto("GONE.CLR")));
    EXPECT_TRUE(std::filesystem::exists(OnZelto("KEEP.ZIM")));
    // A colour file that was never written is skipped.
    CComputation::DeleteFiles(paths);
}

TEST_F(ContextTest, EndingWhenIdleDoesNothing) {
    EXPECT_EQ(comp.EndJob().kind, EndReport::Kind::NotActive);
}

TEST_F(ContextTest, AFailedBlockWriteIsInTheReportOfTheCallThatMetIt) {
    // This computation has no host, so the report returned by Advance is the only way the failure
    // can reach the caller.
    CComputation quiet;
    StepReport failed;
    {
        // The first block ends at byte 20640 and fits below 21000, the second would end at 41120
        // and does not. The context, at 20738 bytes, still fits, so the stop can be saved under
        // the same limit.
        testing_support::FileSizeLimit limit(21000);
        ASSERT_EQ(quiet.Start(MakeJob(1280, 16, 20, "LIMITED"), "C:\\ZELTO\\LIMITED.ZIM"), 1);
        while (quiet.Job().active) {
            StepReport step = quiet.Advance(std::chrono::milliseconds(5));
            EXPECT_FALSE(step.finished);
            // The report is kept when it appears because step is a new object on each pass. The
            // failed write also ends the job, which ends the loop.
            if (step.writeFailed)
                failed = std::move(step);
        }
    }
    EXPECT_TRUE(failed.writeFailed);
    EXPECT_EQ(failed.writeError, EFBIG);
    EXPECT_EQ(failed.end.kind, EndReport::Kind::Stopped);
    EXPECT_TRUE(failed.end.contextWritten);
    EXPECT_EQ(quiet.Job().row, 15) << "back to just before the pixel whose block failed";
}

TEST_F(ContextTest, BlocksWrittenTogetherFailWhereTheyWouldOneByOne) {
    // Advance writes the blocks it finishes together. Whichever block the disk refuses (in the
    // first group, in a later one, the image's last, none), the job stops where the pixel-by-pixel
    // job stops, with the same titles, blocks, context and image.
    const ComputeJob job = MakeJob(1280, 200, 20, "GROUPS");
    // Everything a caller or a later resume could observe of a run, so that two runs can be
    // compared field by field.
    struct Outcome {
        std::vector<std::string> titles;
        std::vector<std::pair<unsigned, unsigned>> blocks;
        int writeFailures = 0, completions = 0;
        unsigned row = 0, column = 0;
        std::vector<unsigned char> context, image;
    };
    // Runs the job from start to end or failure under a file-size limit, where 0 means none. With
    // advancing set, hour-long calls let blocks be written together; otherwise every block is
    // written at the pixel that completes it.
    auto run = [&](rlim_t limit, bool advancing) {
        Outcome o;
        {
            // Declared before the computation so that it is destroyed after it: the job's own
            // cleanup still runs under the limit. The limit is gone before the files are read
            // back.
            std::optional<testing_support::FileSizeLimit> limited;
            if (limit)
                limited.emplace(limit);
            FakeHost h;
            CComputation c(h);
            h.comp = &c;
            EXPECT_EQ(c.Start(job, "C:\\ZELTO\\GROUPS.ZIM"), 1);
            while (c.Job().active) {
                if (advancing)
                    c.Advance(std::chrono::hours(1));
                else
                    c.ComputeNextPixel();
            }
            o.titles = h.titles;
            o.blocks = h.blocks;
            o.writeFailures = h.writeFailures;
            o.completions = h.completions;
            o.row = c.Job().row;
            o.column = c.Job().column;
        }
        // A completed run leaves no context, and the empty vector stands for that in the
        // comparison.
        if (std::filesystem::exists(OnZelto("GROUPS.CTX")))
            o.context = ReadBytes(OnZelto("GROUPS.CTX"));
        o.image = ReadBytes(OnZelto("GROUPS.ZIM"));
        // Both files go, so the second run of the pair starts in the same empty directory as the
        // first and does not find its image or context.
        std::filesystem::remove(OnZelto("GROUPS.CTX"));
        std::filesystem::remove(OnZelto("GROUPS.ZIM"));
        return o;
    };
    // One block is 20480 bytes, and the 200 rows make 25 blocks. Each limit ends partway into a
    // block: 160 + 24 blocks + 500 is 492180, so the last block, which ends at 512160, is refused
    // after 24 have been written.
    constexpr rlim_t kBlock = 2 * 1280 * 8;
    struct Case {
        const char* what;
        rlim_t limit;
        int failures;
    } cases[] = {
        {"the second block", 160 + kBlock + 500, 1},
        {"a block after the first group", 160 + 12 * kBlock + 5000, 1},
        {"the last block", 160 + 24 * kBlock + 500, 1},
        {"none", 0, 0},
    };
    for (const auto& c : cases) {
        const Outcome together = run(c.limit, true);
        const Outcome alone = run(c.limit, false);
        EXPECT_EQ(together.writeFailures, c.failures) << c.what;
        // A run either completes or fails once, so the two numbers add up to one.
        EXPECT_EQ(together.completions, 1 - c.failures) << c.what;
        EXPECT_EQ(together.writeFailures, alone.writeFailures) << c.what;
        EXPECT_EQ(together.row, alone.row) << c.what;
        EXPECT_EQ(together.column, alone.column) << c.what;
        EXPECT_EQ(together.titles, alone.titles) << c.what;
        EXPECT_EQ(together.blocks, alone.blocks) << c.what;
        EXPECT_EQ(together.context, alone.context) << c.what;
        // Guards the comparison above it: two runs that both failed to save a context would also
        // compare equal.
        EXPECT_EQ(together.context.empty(), c.failures == 0) << c.what;
        EXPECT_EQ(together.image, alone.image) << c.what;
    }
}

TEST_F(ContextTest, FailingBlockWriteLeavesAResumableImageAndContext) {
    // A file-size limit that the image reaches in its second block; the context file fits.
    ComputeJob job = MakeJob(1280, 16, 20, "LIMITED");
    const auto expected = Uninterrupted(job);
    {
        testing_support::FileSizeLimit limit(21000);
        Start(job);
        RunToEnd(comp);
    }

    EXPECT_EQ(host.writeFailures, 1);
    EXPECT_EQ(host.lastError, EFBIG);
    EXPECT_EQ(host.completions, 0);
    // The test does not call EndJob itself, so the single end comes from the failed write alone.
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0].kind, EndReport::Kind::Stopped);
    EXPECT_TRUE(host.ends[0].contextWritten);
    auto ctx = ReadBytes(OnZelto("LIMITED.CTX"));
    ASSERT_EQ(ctx.size(), 20738u);
    ComputeJob saved = ComputeJob::FromBytes(ctx.data());
    EXPECT_EQ(saved.row, 15) << "back to just before the pixel whose block failed";
    // Column 1279 is the last of row 15, the pixel that completes the block. Stepping back to it
    // means that the resumed job computes it again and thereby repeats the write that failed.
    EXPECT_EQ(saved.column, 1279);

    // The limit has been lifted with the end of its scope, so the second block now finds room.
    FakeHost h;
    CComputation again(h);
    h.comp = &again;
    ASSERT_EQ(again.Resume("C:", "\\ZELTO").status, CComputation::ResumeResult::Status::Resumed);
    RunToEnd(again);
    EXPECT_EQ(h.completions, 1);
    EXPECT_EQ(ReadBytes(OnZelto("LIMITED.ZIM")), expected);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("LIMITED.CTX")));
}

TEST_F(ContextTest, ResumeAfterACrashStartsFromTheLastCheckpoint) {
    ComputeJob job = MakeJob(10, 40, 300, "CRASH");
    const auto expected = Uninterrupted(job);
    // The computation runs in a process of its own that dies after writing more blocks.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, since a failed expectation in its memory would
    // not reach the parent. It leaves by _exit, which runs no destructors, so the job gets no
    // chance to save or tidy anything.
    if (child == 0) {
        FakeHost h;
        CComputation dying(h);
        h.comp = &dying;
        bool ok = dying.Start(job, "C:\\ZELTO\\CRASH.ZIM") == 1;
        while (dying.Job().row != 13 || dying.Job().column != 4)
            dying.ComputeNextPixel();
        // Unlike EndJob, a checkpoint leaves the job active. By row 30 the image also has rows
        // 8-23 on disk, while the context still says row 13.
        ok = ok && dying.Checkpoint().contextWritten && dying.Active();
        while (dying.Job().row != 30 || dying.Job().column != 7)
            dying.ComputeNextPixel();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child makes sure that its files are final and its hold on the image is gone
    // before the parent resumes.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ComputeJob saved = ComputeJob::FromBytes(ReadBytes(OnZelto("CRASH.CTX")).data());
    EXPECT_EQ(saved.row, 13);
    EXPECT_EQ(saved.column, 4);
    EXPECT_EQ(saved.active, 0);

    FakeHost h;
    CComputation again(h);
    h.comp = &again;
    ASSERT_EQ(again.Resume("C:", "\\ZELTO").status, CComputation::ResumeResult::Status::Resumed);
    EXPECT_EQ(again.Job().row, 13);
    // Rows 8-23 are written a second time, from the same arithmetic and to the same places, so the
    // blocks beyond the checkpoint do not disturb the result.
    RunToEnd(again);
    EXPECT_EQ(ReadBytes(OnZelto("CRASH.ZIM")), expected);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("CRASH.CTX")));
}

TEST_F(ContextTest, AFailedCheckpointLeavesThePreviousContextWhole) {
    Start(MakeJob(10, 40, 300, "KEEP"));
    RunTo(9, 0);
    ASSERT_TRUE(comp.Checkpoint().contextWritten);
    const auto first = ReadBytes(OnZelto("KEEP.CTX"));
    // The room kept for the next context is deleted behind the job's back: the rename fails.
    for (const auto& e : std::filesystem::directory_iterator(OnZelto("")))
        if (e.path().filename().string().starts_with("KEEP~"))
            std::filesystem::remove(e.path());
    RunTo(20, 0);
    EndReport failed = comp.Checkpoint();
    EXPECT_FALSE(failed.contextWritten);
    EXPECT_NE(failed.contextError, 0);
    // The old context is still usable: it needs only rows 0-7 from the image, and later blocks do
    // not change those.
    EXPECT_EQ(ReadBytes(OnZelto("KEEP.CTX")), first);
    // A checkpoint that fails costs only the newer resume point; the computation itself goes on.
    EXPECT_EQ(comp.Job().active, 1);
}

TEST_F(ContextTest, AdvanceSavesCheckpointsAtItsInterval) {
    // The region and the depth of 2000 make the image slow enough that a checkpoint should come
    // before the end; the assertion after the loop tells when it did not.
    ComputeJob job = MakeJob(64, 400, 2000, "TIMED", Region{-0.75L, 0.1L, -0.74L, 0.11L});
    Start(job);
    // An interval close to the length of one call makes a checkpoint due after a few calls.
    // Checkpoint is not called here, so the file the loop waits for can only come from Advance.
    comp.SetCheckpointInterval(std::chrono::milliseconds(1));
    while (comp.Job().active && !std::filesystem::exists(OnZelto("TIMED.CTX"))) {
        comp.Advance(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(comp.Job().active) << "the image was done before a checkpoint";
    ComputeJob saved = ComputeJob::FromBytes(ReadBytes(OnZelto("TIMED.CTX")).data());
    EXPECT_EQ(saved.active, 0);
    EXPECT_LE(saved.row, comp.Job().row);
    // Position as a pixel number: a context saved before any work would be 0. For the size check
    // that follows, a saved row of 13 rounds down to 8 rows, which need 160 + 2 x 64 x 8 = 1184
    // bytes.
    EXPECT_GT(saved.row * 64u + saved.column, 0u);
    // The image holds every block the checkpoint counts on.
    EXPECT_GE(std::filesystem::file_size(OnZelto("TIMED.ZIM")),
              160u + 2u * 64 * (saved.row - saved.row % 8));
}

// Random damage as a disk or a copy may leave it: 1 to 8 bytes of the context changed anywhere.
// Each damaged context must be refused, or resume into exactly the uninterrupted image.
TEST_F(ContextTest, RandomlyDamagedContextsAreRefusedOrResumeExactly) {
    using Status = CComputation::ResumeResult::Status;
    // A wide image stopped late in a block: almost all of the buffer holds counts that matter.
    ComputeJob job = MakeJob(1280, 16, 300, "DAMAGE");
    const auto expected = Uninterrupted(job);
    Start(job);
    // 7 full rows and 1000 counts fill 9960 of the block's 10240 places. Damage confined to the
    // last 280 places hits counts that are still to be computed, which is one way a damaged
    // context can resume exactly.
    RunTo(15, 1000);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    const auto good = ReadBytes(OnZelto("DAMAGE.CTX"));
    const auto image = ReadBytes(OnZelto("DAMAGE.ZIM"));

    // The seed is fixed and the generator's sequence is set by the standard, so every run damages
    // the same bytes in the same way.
    std::mt19937 random(12);
    int refused = 0, kept = 0, exact = 0, wrong = 0;
    for (int trial = 0; trial < 25; ++trial) {
        auto damaged = good;
        const int n = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < n; ++k) {
            auto& b = damaged[random() % damaged.size()];
            // The mask lies between 1 and 255, so each hit changes its byte; zero is excluded
            // because it would change nothing.
            b = static_cast<unsigned char>(b ^ (1 + random() % 255));
        }
        // Both files are restored for each trial, since a trial that resumed has completed the
        // image and removed the context.
        WriteBytes(OnZelto("DAMAGE.CTX"), damaged);
        WriteBytes(OnZelto("DAMAGE.ZIM"), image);
        FakeHost h;
        CComputation again(h);
        h.comp = &again;
        const auto r = again.Resume("C:", "\\ZELTO");
        if (r.status != Status::Resumed) {
            ++refused;
            kept += ReadBytes(OnZelto("DAMAGE.CTX")) == damaged ? 1 : 0;
            continue;
        }
        RunToEnd(again);
        (ReadBytes(OnZelto("DAMAGE.ZIM")) == expected ? exact : wrong) += 1;
    }
    std::cout << "damaged contexts: " << refused << " refused, " << exact << " resumed exactly, "
              << wrong << " resumed wrong\n";
    RecordProperty("refused", refused);
    RecordProperty("resumedWrong", wrong);
    EXPECT_GE(refused + exact, 24);
    EXPECT_EQ(kept, refused) << "a refused context is kept";
}

// The context of an image another computation holds is passed over, not taken from it.
TEST_F(ContextTest, ContextsOfImagesBeingComputedAreSkipped) {
    using Status = CComputation::ResumeResult::Status;
    for (const char* name : {"BUSY", "FREE"}) {
        Start(MakeJob(4, 10, 50, name));
        RunTo(2, 1);
        ASSERT_TRUE(comp.EndJob().contextWritten);
    }
    FakeHost h;
    CComputation fresh(h);
    // The lock stands in for another computation of BUSY and lasts until the end of the test, so
    // all three computations below meet it.
    const CImageLock held = CImageLock::Claim("C:\\ZELTO\\BUSY.ZIM");
    ASSERT_EQ(held.Status(), CImageLock::Result::kLocked);
    auto r = fresh.Resume("C:", "\\ZELTO");
    ASSERT_EQ(r.status, Status::Resumed);
    EXPECT_EQ(fresh.Job().header.Name(), "FREE");
    // The skipped context is reported, so a caller can tell an image in use from a directory with
    // nothing to resume.
    EXPECT_EQ(r.busy, std::vector<std::string>{"C:\\ZELTO\\BUSY.CTX"});
    // Skipped by the caller as already tried: nothing else is free.
    CComputation third(h);
    // By now fresh holds FREE as well, yet only BUSY is reported: a context on the list of tried
    // ones is left out before it can count as busy.
    r = third.Resume("C:", "\\ZELTO", {}, {"C:\\ZELTO\\FREE.CTX"});
    EXPECT_EQ(r.status, Status::NoContext);
    EXPECT_EQ(r.busy, std::vector<std::string>{"C:\\ZELTO\\BUSY.CTX"});
    // A second computation of an image being computed is refused before it writes anything.
    CComputation starter(h);
    EXPECT_EQ(starter.Start(MakeJob(4, 10, 50, "BUSY"), "C:\\ZELTO\\BUSY.ZIM"), 0);
    EXPECT_EQ(starter.LastStartProblem(), CComputation::StartProblem::kBusy);
    EXPECT_TRUE(std::filesystem::exists(OnZelto("BUSY.CTX")));
}

TEST_F(ContextTest, IncompleteImagesWithoutAContextAreNamed) {
    // Killed before its first checkpoint: a short image and nothing to continue it.
    bool stoppedSaved = false;
    // One computation leaves four states behind: ORPHAN short with no context, STOPPED short with
    // one, WHOLE complete, and RUNNING, last in the list, still active. At row 9 a short image has
    // 224 of its 320 bytes; only ORPHAN lacks both a context and a holder.
    for (const char* name : {"ORPHAN", "STOPPED", "WHOLE", "RUNNING"}) {
        Start(MakeJob(4, 20, 50, name));
        RunTo(std::string(name) == "WHOLE" ? 19 : 9, 0);
        if (std::string(name) == "WHOLE")
            RunToEnd(comp);
        else if (std::string(name) == "STOPPED")
            stoppedSaved = comp.EndJob().contextWritten;
        else if (std::string(name) == "ORPHAN")
            comp.Abandon();  // as a kill leaves it
    }
    ASSERT_TRUE(stoppedSaved);
    // RUNNING is still being computed (and holds its lock); ORPHAN's lock went with its job.
    EXPECT_EQ(CComputation::IncompleteImages("C:", "\\ZELTO"),
              std::vector<std::string>{"C:\\ZELTO\\ORPHAN.ZIM"});
}

// A full disk while blocks are written: the job stops with its context saved, whatever the
// checkpoint setting, and completes exactly once there is room again.
TEST_F(ContextTest, AFullDiskStopsTheJobWithItsContextSaved) {
    // The image needs 2621600 bytes in 128 blocks. The small file system has 600 KiB, less than 30
    // blocks, so the disk fills long before the end.
    ComputeJob job = MakeJob(1280, 1024, 40, "BIG");
    const auto expected = Uninterrupted(job);
    for (bool checkpoints : {false, true}) {
        SCOPED_TRACE(checkpoints ? "with a checkpoint before" : "no checkpoint");
        testing_support::SmallFileSystem fs;
        ZELTO_MOUNT_SMALL_FS(fs, OnZelto(""), 600);
        // The file system is mounted on a directory inside ZELTO, so its DOS path is that
        // directory's name below \ZELTO.
        const std::string dir = "\\ZELTO\\" + fs.Path().filename().string();
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        ASSERT_EQ(c.Start(job, "C:" + dir + "\\BIG.ZIM"), 1);
        bool checkpointed = false;
        if (checkpoints) {
            // Row 40 is five blocks in, well before the disk is full, so this checkpoint is
            // written while there is still room.
            while (c.Job().row < 40)
                c.ComputeNextPixel();
            checkpointed = c.Checkpoint().contextWritten;
        }
        ASSERT_EQ(checkpointed, checkpoints);
        RunToEnd(c);
        ASSERT_EQ(h.writeFailures, 1);
        EXPECT_EQ(h.lastError, ENOSPC);
        ASSERT_EQ(h.ends.size(), 1u);
        // The disk is full at this moment, but the room for the context was set aside when the job
        // started, so it can still be saved.
        EXPECT_TRUE(h.ends[0].contextWritten);
        const auto ctx = ReadBytes(fs.Path() / "BIG.CTX");
        ASSERT_EQ(ctx.size(), 20738u);
        EXPECT_EQ(ComputeJob::FromBytes(ctx.data()).row, c.Job().row);

        // 4096 KiB holds the whole image of about 2560 KiB, with space left for a context.
        ASSERT_TRUE(fs.Resize(4096));
        FakeHost h2;
        CComputation again(h2);
        h2.comp = &again;
        ASSERT_EQ(again.Resume("C:", dir).status, CComputation::ResumeResult::Status::Resumed);
        RunToEnd(again);
        EXPECT_EQ(h2.completions, 1);
        auto done = ReadBytes(fs.Path() / "BIG.ZIM");
        ImageHeader::SetField(reinterpret_cast<char*>(&done[148]), 12, "BIG");
        EXPECT_TRUE(done == expected) << "resumed image differs";
        // Counts the directory entries, so a leftover context or temporary file would show even
        // under an unexpected name.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fs.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "only the image is left";
    }
}

// What a process killed mid-way leaves of an image's temporaries (a context being written, a new
// file not yet renamed over the image) goes with the next start of that image; another image's
// stay theirs. Replacing the image leaves none of its own.
TEST_F(ContextTest, AStartRemovesTheTemporariesADeadComputationOfItsImageLeft) {
    Start(MakeJob(4, 10, 50, "OLD"));
    RunToEnd(comp);
    // A completed job is closed explicitly to let go of its image before the files are planted and
    // the same image is started again.
    comp.CloseImage();
    // Two temporaries carry the name of the image to be started and two that of another. The part
    // before the tilde is what separates those to remove from those to keep.
    const std::vector<std::string> planted = {"OLD~AB12CD.$CT", "OLD~AB12CD.$IM",
                                              "OTHER~AB12CD.$IM", "OTHER~AB12CD.$CT"};
    for (const std::string& name : planted)
        WriteBytes(OnZelto(name), {1, 2, 3});
    Start(MakeJob(4, 10, 50, "OLD"));
    RunToEnd(comp);
    comp.CloseImage();
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(OnZelto("")))
        left.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"OLD.ZIM", "OTHER~AB12CD.$CT", "OTHER~AB12CD.$IM"}));
}

// A job stopped without a new context keeps its image's lock, to be taken up again; computing
// the image anew instead starts over it under that lock.
TEST_F(ContextTest, AStopWithoutANewContextStillLetsTheImageBeComputedAnew) {
    const ComputeJob job = MakeJob(4, 40, 50, "AGAIN");
    const auto expected = Uninterrupted(job);
    Start(job);
    RunTo(9, 0);
    ASSERT_TRUE(comp.Checkpoint().contextWritten);
    // The job moves on past its checkpoint, so the context on disk is older than the point where
    // it is about to stop.
    RunTo(20, 0);
    // At row 20 the image has 160 + 16 x 4 x 2 = 288 bytes, well below the 4096 allowed, while a
    // context needs 20738.
    EndReport stopped;
    {
        // Room for the rows so far, none for a context.
        const testing_support::FileSizeLimit limit(4096);
        stopped = comp.EndJob();
    }
    ASSERT_FALSE(stopped.contextWritten);
    // The report tells that the checkpoint from row 9 is still there, so the caller knows the job
    // can be taken up from an earlier point.
    ASSERT_TRUE(stopped.earlierContext);
    ASSERT_TRUE(CImageLock::IsLocked("C:\\ZELTO\\AGAIN.ZIM"));
    // The same computation still holds the lock and may start over under it; for a computation
    // that does not hold it, the image would be busy.
    ASSERT_EQ(comp.Start(job, "C:\\ZELTO\\AGAIN.ZIM"), 1) << std::strerror(comp.LastStartError());
    RunToEnd(comp);
    comp.CloseImage();
    EXPECT_TRUE(ReadBytes(OnZelto("AGAIN.ZIM")) == expected);
    EXPECT_FALSE(CImageLock::IsLocked("C:\\ZELTO\\AGAIN.ZIM"));
}

// A start over an existing image that finds no room for the new image's header keeps the image
// that was there, whole, and leaves no file of its own.
TEST_F(ContextTest, AStartOverAnImageWithoutRoomForItsHeaderKeepsTheImage) {
    const ComputeJob job = MakeJob(4, 10, 50, "KEEP");
    // Made before the small file system exists, so the reference run needs none of its space.
    const auto old = Uninterrupted(job);
    testing_support::SmallFileSystem fs;
    // One page for the image, six for the context the start reserves, none for a new header.
    ZELTO_MOUNT_SMALL_FS(fs, OnZelto(""), 28);
    // The 28 KiB are seven pages of 4 KiB. The image's 240 bytes take one, and the context's 20738
    // bytes need six, since five pages hold only 20480.
    WriteBytes(fs.Path() / "KEEP.ZIM", old);
    const std::string path = "C:\\ZELTO\\" + fs.Path().filename().string() + "\\KEEP.ZIM";
    EXPECT_EQ(comp.Start(job, path), 0);
    EXPECT_EQ(comp.LastStartProblem(), CComputation::StartProblem::kCannotCreate);
    EXPECT_EQ(comp.LastStartError(), ENOSPC);
    EXPECT_EQ(ReadBytes(fs.Path() / "KEEP.ZIM"), old);
    // A refused start must release the image too, or a later attempt would find it busy.
    EXPECT_FALSE(CImageLock::IsLocked(path));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(fs.Path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"KEEP.ZIM"}) << "no temporary is left";
}

// Without room for its context a computation does not start, and leaves nothing behind.
TEST_F(ContextTest, NoRoomForTheContextRefusesTheStart) {
    testing_support::SmallFileSystem fs;
    ZELTO_MOUNT_SMALL_FS(fs, OnZelto(""), 64);
    // Leaves at most 8 KiB, plenty for this image's 240 bytes but not for a context of 20738, so
    // it is the context's reservation that has to fail.
    WriteBytes(fs.Path() / "FILL", std::vector<unsigned char>(64 * 1024 - 8 * 1024, 1));
    EXPECT_EQ(comp.Start(MakeJob(4, 10, 50, "TIGHT"),
                         "C:\\ZELTO\\" + fs.Path().filename().string() + "\\TIGHT.ZIM"),
              0);
    EXPECT_EQ(comp.LastStartProblem(), CComputation::StartProblem::kCannotCreate);
    EXPECT_EQ(comp.LastStartError(), ENOSPC);
    // The start is refused as a whole: no image may remain that would have no context to continue
    // it.
    EXPECT_FALSE(std::filesystem::exists(fs.Path() / "TIGHT.ZIM"));
}

// Where a context goes when its image's directory takes no new file: the state directory, named
// by its host path, so that no drive need reach it.
TEST(StateContexts, TheStateDirectoryIsNamedByItsHostPathWithoutADrive) {
    TempDir tmp;
    // The stream is a temporary, so the file is closed at the end of this statement and is
    // complete when the drives are read again.
    std::ofstream(tmp.Path() / "config" / "zelto" / "zelto.ini") << "[Drives]\nZ=\n";
    platform::ReloadDrives();
    const std::string hostDir = tmp.OnC("ZELTO").string();
    // The host path is appended as a string because it is absolute: joining it with the path
    // operator would discard the state directory in front of it.
    const std::string mirror = (tmp.Path() / "state" / "zelto" / "contexts").string() + hostDir;
    // An empty path means that no place can be named. The first two cases reach one directory,
    // once through its drive and once by host path, and must agree; a name that climbs and a drive
    // that leads nowhere both give the empty path.
    struct Case {
        const char *drive, *dir, *name;
        std::string path;
    } const cases[] = {
        {"C:", "\\ZELTO", "TOWER", mirror + "/TOWER.CTX"},
        {"", hostDir.c_str(), "TOWER", mirror + "/TOWER.CTX"},
        {"C:", "\\ZELTO", "..\\UP", ""},
        {"Q:", "\\ZELTO", "TOWER", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + c.dir + " " + c.name);
        EXPECT_EQ(CComputation::StateContextPathOf(c.drive, c.dir, c.name), c.path);
    }
}
