#include <gtest/gtest.h>

#include <filesystem>

#include "compute/job_fixture.h"
#include "platform/bytes.h"
#include "support/file_size_limit.h"

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

struct ContextTest : JobFixture {
    void RunTo(unsigned row, unsigned column) {
        while (comp.Job().active && (comp.Job().row != row || comp.Job().column != column)) {
            comp.ComputeNextPixel();
        }
    }
    // The image file of an uninterrupted computation of the same job, made elsewhere.
    std::vector<unsigned char> Uninterrupted(const ComputeJob& job) {
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        ComputeJob ref = job;
        ref.header.SetName("REF");
        EXPECT_EQ(c.Start(ref, "C:\\ZELTO\\REF.ZIM"), 1);
        RunToEnd(c);
        auto bytes = ReadBytes(OnZelto("REF.ZIM"));
        std::filesystem::remove(OnZelto("REF.ZIM"));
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
    RunTo(13, 4);

    EndReport stop = comp.EndJob();
    EXPECT_EQ(stop.kind, EndReport::Kind::Stopped);
    EXPECT_TRUE(stop.contextWritten);
    EXPECT_EQ(stop.contextPath, "C:\\ZELTO\\TOWER.CTX");
    EXPECT_FALSE(comp.Image().IsOpen());

    auto image = ReadBytes(OnZelto("TOWER.ZIM"));
    ASSERT_EQ(image.size(), 320u);
    ImageHeader h = ImageHeader::FromBytes(image.data());
    std::vector<std::uint16_t> done(ref.begin(), ref.begin() + 134);
    EXPECT_EQ(h.minCount, *std::min_element(done.begin(), done.end()));
    EXPECT_EQ(h.maxCount, *std::max_element(done.begin(), done.end()));
    std::uint32_t total = 0;
    for (auto c : done)
        total += c;
    EXPECT_EQ(h.totalCount, total);

    auto ctx = ReadBytes(OnZelto("TOWER.CTX"));
    ASSERT_EQ(ctx.size(), 20738u);
    ComputeJob saved = ComputeJob::FromBytes(ctx.data());
    EXPECT_EQ(saved.row, 13);
    EXPECT_EQ(saved.column, 4);
    EXPECT_EQ(saved.active, 0);
    // The buffer holds rows 8-12 and four counts of row 13.
    EXPECT_EQ(std::vector<unsigned char>(ctx.begin() + 258, ctx.begin() + 258 + 54 * 2),
              CountBytes(ref, 80, 54));

    // The next start: a fresh window resumes the first context file of the directory.
    FakeHost host2;
    CComputation comp2(host2);
    host2.comp = &comp2;
    auto resumed = comp2.Resume("C:", "\\ZELTO");
    ASSERT_EQ(resumed.status, CComputation::ResumeResult::Status::Resumed);
    EXPECT_EQ(resumed.imagePath, "C:\\ZELTO\\TOWER.ZIM");
    EXPECT_EQ(comp2.Job().active, 1);
    EXPECT_EQ(comp2.Job().background, 1);
    EXPECT_EQ(comp2.Job().row, 13);
    EXPECT_EQ(comp2.Job().column, 4);
    // Continuing at row 13 column 4, the next block is rows 8-15 at byte 320.
    while (comp2.Job().row < 16)
        comp2.ComputeNextPixel();
    EXPECT_EQ(std::filesystem::file_size(OnZelto("TOWER.ZIM")), 160u + 16 * 10 * 2);
    RunToEnd(comp2);
    EXPECT_EQ(host2.completions, 1);
    EXPECT_EQ(ReadBytes(OnZelto("TOWER.ZIM")), expected);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("TOWER.CTX")));
}

TEST_F(ContextTest, ResumeRefusalsLeaveTheContextInPlace) {
    using Status = CComputation::ResumeResult::Status;
    Start(MakeJob(10, 20, 300, "TOWER"));
    RunTo(9, 3);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    const auto good = ReadBytes(OnZelto("TOWER.CTX"));
    const auto image = ReadBytes(OnZelto("TOWER.ZIM"));

    auto withName = [&](const char* name) {
        auto b = good;
        ImageHeader::SetField(reinterpret_cast<char*>(&b[98 + 148]), 12, name);
        return b;
    };
    auto withU16 = [&](std::size_t offset, std::uint16_t v) {
        auto b = good;
        platform::PutU16(&b[offset], v);
        return b;
    };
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
        {"width above the buffer", withU16(50, 1281), true, Status::Invalid},
        {"row past the end", withU16(54, 20), true, Status::Invalid},
        {"column past the end", withU16(56, 10), true, Status::Invalid},
        {"image deleted", good, false, Status::ImageMissing},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(OnZelto("TOWER.CTX"));
        if (!c.context.empty() || c.status != Status::NoContext) {
            WriteBytes(OnZelto("TOWER.CTX"), c.context);
        }
        if (c.keepImage) {
            WriteBytes(OnZelto("TOWER.ZIM"), image);
        } else {
            std::filesystem::remove(OnZelto("TOWER.ZIM"));
        }
        FakeHost h;
        CComputation fresh(h);
        auto r = fresh.Resume("C:", "\\ZELTO");
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(fresh.Job().active, 0) << c.what;
        if (c.status != Status::NoContext) {
            EXPECT_EQ(ReadBytes(OnZelto("TOWER.CTX")), c.context) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "X.ZIM")) << c.what;
    }
}

TEST_F(ContextTest, ImageShorterThanItsFinishedBlocksIsNotContinued) {
    Start(MakeJob(10, 20, 300, "TOWER"));
    RunTo(17, 0);
    ASSERT_TRUE(comp.EndJob().contextWritten);
    std::filesystem::resize_file(OnZelto("TOWER.ZIM"), 160 + 8 * 10 * 2);
    FakeHost h;
    CComputation fresh(h);
    EXPECT_EQ(fresh.Resume("C:", "\\ZELTO").status, CComputation::ResumeResult::Status::Invalid);
}

TEST_F(ContextTest, OnlyTheFirstContextFoundIsResumed) {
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
    EXPECT_TRUE(std::filesystem::exists(OnZelto("BETA.CTX")));
}

TEST_F(ContextTest, CancelDeletesTheThreeFilesOfTheJob) {
    Start(MakeJob(4, 10, 50, "GONE"));
    WriteBytes(OnZelto("GONE.CLR"), std::vector<unsigned char>(256, 1));
    WriteBytes(OnZelto("KEEP.ZIM"), std::vector<unsigned char>(160, 0));
    RunTo(3, 0);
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
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0].kind, EndReport::Kind::Stopped);
    EXPECT_TRUE(host.ends[0].contextWritten);
    auto ctx = ReadBytes(OnZelto("LIMITED.CTX"));
    ASSERT_EQ(ctx.size(), 20738u);
    ComputeJob saved = ComputeJob::FromBytes(ctx.data());
    EXPECT_EQ(saved.row, 15) << "back to just before the pixel whose block failed";
    EXPECT_EQ(saved.column, 1279);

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
    {
        Start(job);
        RunTo(13, 4);
        EndReport saved = comp.Checkpoint();
        EXPECT_TRUE(saved.headerWritten);
        EXPECT_TRUE(saved.contextWritten);
        EXPECT_EQ(comp.Job().active, 1) << "the job goes on";
        RunTo(30, 7);  // blocks written after the checkpoint, then the process dies
        comp.ImageToRead().Abort();
        comp.Abandon();
    }
    ComputeJob saved = ComputeJob::FromBytes(ReadBytes(OnZelto("CRASH.CTX")).data());
    EXPECT_EQ(saved.row, 13);
    EXPECT_EQ(saved.column, 4);
    EXPECT_EQ(saved.active, 0);

    FakeHost h;
    CComputation again(h);
    h.comp = &again;
    ASSERT_EQ(again.Resume("C:", "\\ZELTO").status, CComputation::ResumeResult::Status::Resumed);
    EXPECT_EQ(again.Job().row, 13);
    RunToEnd(again);
    EXPECT_EQ(ReadBytes(OnZelto("CRASH.ZIM")), expected);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("CRASH.CTX")));
}

TEST_F(ContextTest, AFailedCheckpointLeavesThePreviousContextWhole) {
    Start(MakeJob(10, 40, 300, "KEEP"));
    RunTo(9, 0);
    ASSERT_TRUE(comp.Checkpoint().contextWritten);
    const auto first = ReadBytes(OnZelto("KEEP.CTX"));
    // The temporary file cannot be made: a directory stands in its place.
    std::filesystem::create_directory(OnZelto("KEEP.$CT"));
    RunTo(20, 0);
    EndReport failed = comp.Checkpoint();
    EXPECT_FALSE(failed.contextWritten);
    EXPECT_NE(failed.contextError, 0);
    EXPECT_EQ(ReadBytes(OnZelto("KEEP.CTX")), first);
    EXPECT_EQ(comp.Job().active, 1);
}

TEST_F(ContextTest, AdvanceSavesCheckpointsAtItsInterval) {
    ComputeJob job = MakeJob(64, 400, 2000, "TIMED", Region{-0.75L, 0.1L, -0.74L, 0.11L});
    Start(job);
    comp.SetCheckpointInterval(std::chrono::milliseconds(1));
    while (comp.Job().active && !std::filesystem::exists(OnZelto("TIMED.CTX"))) {
        comp.Advance(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(comp.Job().active) << "the image was done before a checkpoint";
    ComputeJob saved = ComputeJob::FromBytes(ReadBytes(OnZelto("TIMED.CTX")).data());
    EXPECT_EQ(saved.active, 0);
    EXPECT_LE(saved.row, comp.Job().row);
    EXPECT_GT(saved.row * 64u + saved.column, 0u);
    // The image holds every block the checkpoint counts on.
    EXPECT_GE(std::filesystem::file_size(OnZelto("TIMED.ZIM")),
              160u + 2u * 64 * (saved.row - saved.row % 8));
}
