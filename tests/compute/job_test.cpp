/*
 * Runs small jobs through the computation and compares the image files, titles, block writes and
 * statistics with values worked out separately in the test. Most tests start a job through the
 * fixture, step it pixel by pixel or by time budget until it is no longer active, then read the
 * file back. What happened on the way is taken from the recording host or, where the computation
 * has no host, from the step reports. Two tests need no running job: one checks the statistics of
 * a run of counts, the other the byte layout of the job record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "compute/count_stats.h"
#include "compute/job_fixture.h"

using testing_support::ReadBytes;
using testing_support::TempDir;

namespace {

struct JobTest : JobFixture {
    // The whole file: a header of 160 bytes, then two bytes per pixel, row by row.
    std::vector<unsigned char> ImageBytes(const std::string& name) {
        return ReadBytes(tmp.OnC("ZELTO/" + name + ".ZIM"));
    }
};

}  // namespace

TEST(CountStats, RunsGiveWhatCountsOneAtATimeGive) {
    // Counts on both sides of 0x8000 (the sign bit of a 16-bit lane), the extremes in the body of
    // the run and in its tail, lengths around the eight-count step, a run whose sum passes 2^32,
    // and statistics carried in from earlier counts.
    struct Case {
        const char* what;
        std::size_t n;
        std::uint16_t (*count)(std::size_t k, std::size_t n);
        // Statistics the run starts from. In the carried-in case the counts 10 to 17 add 108 to
        // the 1000 already there, so the total must be 1108.
        CountStats before;
    } cases[] = {
        {"empty", 0, [](std::size_t, std::size_t) -> std::uint16_t { return 7; }, {}},
        {"one", 1, [](std::size_t, std::size_t) -> std::uint16_t { return 0x8000; }, {}},
        {"around 0x8000",
         37,
         [](std::size_t k, std::size_t) -> std::uint16_t { return std::uint16_t(0x7FEE + k); },
         {}},
        {"extremes in the tail",
         23,
         [](std::size_t k, std::size_t n) -> std::uint16_t {
             // 23 is two steps of eight and seven left over. The extremes stand at 21 and 22, so a
             // tail that is skipped or handled wrongly shows up in both.
             return k == n - 1 ? 0xFFFF : k == n - 2 ? 0 : 100;
         },
         {}},
        {"extremes in the body",
         17,
         [](std::size_t k, std::size_t) -> std::uint16_t {
             // Here the extremes stand at 3 and 4, within the first eight counts, and the single
             // count left over is neither of them.
             return k == 3 ? 0xFFFF : k == 4 ? 1 : 0x9000;
         },
         {}},
        {"a chunk",
         256,
         [](std::size_t k, std::size_t) -> std::uint16_t { return k * 257 % 65536; },
         {}},
        {"eight, carried in",
         8,
         [](std::size_t k, std::size_t) -> std::uint16_t { return std::uint16_t(10 + k); },
         {5, 9, 1000}},
        {"sum past 2^32",
         300007,
         [](std::size_t k, std::size_t) -> std::uint16_t { return k % 5 ? 0xFFFF : 0xFFF0; },
         {0xFFFF, 0, 1}},
    };
    // The case around 0x8000 runs from 0x7FEE to 0x8012, so a signed comparison would take the
    // wrong extremes. The chunk runs from 0 to 255 * 257 = 65535. The longest run adds up to about
    // 19.66 billion, more than four times 2^32.
    for (const auto& c : cases) {
        std::vector<std::uint16_t> counts(c.n);
        for (std::size_t k = 0; k < c.n; ++k)
            counts[k] = c.count(k, c.n);
        // The expected result, formed one count at a time from the same starting statistics.
        CountStats plain = c.before;
        for (const std::uint16_t v : counts) {
            plain.lo = v < plain.lo ? v : plain.lo;
            plain.hi = v > plain.hi ? v : plain.hi;
            plain.total += v;
        }
        CountStats run = c.before;
        AddCountStats(counts.data(), counts.size(), run);
        EXPECT_EQ(run.lo, plain.lo) << c.what;
        EXPECT_EQ(run.hi, plain.hi) << c.what;
        EXPECT_EQ(run.total, plain.total) << c.what;
    }
}

TEST(ComputeJobRecord, Is258BytesWithFieldsAtTheirOffsets) {
    ComputeJob job = MakeJob(10, 20, 500, "TOWER");
    job.active = 1;
    job.row = 13;
    job.column = 4;
    job.cx = -1.5L;
    ComputeJob::Bytes b = job.ToBytes();
    ASSERT_EQ(b.size(), 258u);
    EXPECT_EQ(b[0], 1);  // background starts at 1
    EXPECT_EQ(b[6], 1);
    // Size and position are all below 256, so the low byte at each offset is enough to recognise
    // them.
    EXPECT_EQ(b[50], 10);
    EXPECT_EQ(b[52], 20);
    EXPECT_EQ(b[54], 13);
    EXPECT_EQ(b[56], 4);
    // -1.5 as an extended real: significand 0xC000000000000000, exponent 0x3FFF, sign set.
    const unsigned char minus15[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xBF};
    EXPECT_TRUE(std::equal(minus15, minus15 + 10, b.begin() + 58));
    // The image header starts at byte 98 of the record and the name at 148 within it; 98 + 160
    // gives the record's 258 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[98 + 148])), "TOWER");
    ComputeJob back = ComputeJob::FromBytes(b.data());
    EXPECT_EQ(back.ToBytes(), b);
    // Equal bytes alone would not reveal a field that ToBytes leaves out, so one step is also
    // compared directly.
    EXPECT_EQ(back.stepY, job.stepY);
}

TEST_F(JobTest, OneByOneImage) {
    Start(MakeJob(1, 1, 100, "ONE"));
    comp.ComputeNextPixel();
    EXPECT_EQ(host.titles, std::vector<std::string>{"MAIN (ONE 0%)"});
    EXPECT_EQ(host.completions, 1);
    EXPECT_EQ(comp.Job().active, 0);
    auto bytes = ImageBytes("ONE");
    // 160 bytes of header and one count of two bytes.
    ASSERT_EQ(bytes.size(), 162u);
    auto ref = ReferenceCounts(MakeJob(1, 1, 100));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 160, bytes.end()), CountBytes(ref, 0, 1));
    EXPECT_EQ(bytes[136] | (bytes[137] << 8), ref[0]) << "final header holds the statistics";
}

TEST_F(JobTest, ThirteenRowsEndWithAFiveRowBlockAtItsOffset) {
    ComputeJob job = MakeJob(6, 13, 200, "THIRTEEN");
    Start(job);
    auto ref = ReferenceCounts(job);
    std::uintmax_t sizeAfterFirstBlock = 0;
    std::uintmax_t sizeBeforeLastPixel = 0;
    while (comp.Job().active) {
        // The view reads the same file and may leave its position anywhere.
        comp.ImageToRead().Seek(0, platform::File::begin);
        comp.ComputeNextPixel();
        // The position has already moved on after a step, so row 8, column 0 means that the 48
        // pixels of the first block are done.
        if (comp.Job().row == 8 && comp.Job().column == 0) {
            sizeAfterFirstBlock = std::filesystem::file_size(tmp.OnC("ZELTO/THIRTEEN.ZIM"));
        }
        // Row 12, column 5 is the last of the 78 pixels and still to be computed. The five rows of
        // the short block reach the file only with that step.
        if (comp.Job().row == 12 && comp.Job().column == 5) {
            sizeBeforeLastPixel = std::filesystem::file_size(tmp.OnC("ZELTO/THIRTEEN.ZIM"));
        }
    }
    EXPECT_EQ(sizeAfterFirstBlock, 160u + 8 * 6 * 2);
    // Before the last pixel only the first block is stored.
    EXPECT_EQ(sizeBeforeLastPixel, 160u + 48u * 2);
    auto bytes = ImageBytes("THIRTEEN");
    ASSERT_EQ(bytes.size(), 160u + 13 * 6 * 2);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 160, bytes.end()),
              CountBytes(ref, 0, ref.size()));
    EXPECT_EQ(host.completions, 1);
}

TEST_F(JobTest, HundredRowTitleSequence) {
    host.displayed = "";
    Start(MakeJob(2, 100, 50, "HUNDRED"));
    RunToEnd(comp);
    std::vector<std::string> expected = {" (HUNDRED 0%)"};
    // After the title at the start, one follows at the last row of each full block: 7, 15 and so
    // on up to 95. With 100 rows the row number is the percentage, and the short block at the end
    // adds no title.
    for (int row = 7; row < 100; row += 8) {
        expected.push_back(" (HUNDRED " + std::to_string(row * 100 / 100) + "%)");
    }
    EXPECT_EQ(host.titles, expected);
    EXPECT_EQ(expected.back(), " (HUNDRED 95%)");
}

TEST_F(JobTest, ShownComputationTitleAndTheRowsItWrites) {
    using Blocks = std::vector<std::pair<unsigned, unsigned>>;
    ComputeJob job = MakeJob(3, 19, 30, "SHOWN");
    // MakeJob leaves `background` at 1, which puts the job's name in brackets after the displayed
    // one. With 0 the title is the job's own.
    job.background = 0;
    Start(job);
    RunToEnd(comp);
    EXPECT_EQ(host.titles.front(), "SHOWN 0%");
    // Each block once it is in the file, the short last one too; the host maps them to its view.
    EXPECT_EQ(host.blocks, (Blocks{{0, 8}, {8, 8}, {16, 3}}));

    // The host keeps recording from job to job, so the blocks of the first have to go before the
    // second starts on the same computation.
    host.blocks.clear();
    Start(MakeJob(3, 16, 30, "UNSEEN"));
    RunToEnd(comp);
    EXPECT_EQ(host.blocks, (Blocks{{0, 8}, {8, 8}})) << "also when nobody watches";
}

TEST_F(JobTest, ImageWhollyInsideTheCardioid) {
    // 65535 x 256 x 257 exceeds 2^32: the total wraps.
    Region inside{-0.1L, -0.1L, 0.1L, 0.1L};
    Start(MakeJob(256, 257, 65535, "INSIDE", inside));
    RunToEnd(comp);
    const ImageHeader& h = comp.Job().header;
    EXPECT_EQ(h.minCount, 65535);
    EXPECT_EQ(h.maxCount, 65535);
    // 65535 * 65792 pixels is 4311678720, which leaves 16711424 in 32 bits.
    EXPECT_EQ(h.totalCount, static_cast<std::uint32_t>(65535ull * 256 * 257));
}

TEST_F(JobTest, FirstPixelBecomesTheMinimum) {
    ComputeJob job = MakeJob(4, 4, 100, "FIRST");
    job.header.minCount = 0;  // as the set-up leaves it
    Start(job);
    comp.ComputeNextPixel();
    // A plain minimum would stay at the 0 set above, so the first count has to replace it.
    EXPECT_EQ(comp.Job().header.minCount, comp.Block()[0]);
    EXPECT_EQ(comp.Job().header.maxCount, comp.Block()[0]);
    // Were the count itself 0, the comparison of the minimum would prove nothing.
    EXPECT_GT(comp.Block()[0], 0);
}

TEST_F(JobTest, AdvanceComputesWholePixelsWithinItsBudget) {
    ComputeJob job = MakeJob(40, 40, 100, "BUDGET");
    Start(job);
    // A budget of nothing still has to make progress, or a caller with no time to spare would
    // never finish.
    unsigned one = comp.Advance(std::chrono::nanoseconds(0)).pixels;
    EXPECT_GE(one, 1u) << "at least one pixel per call";
    unsigned total = one;
    while (comp.Job().active)
        total += comp.Advance(std::chrono::milliseconds(2)).pixels;
    // 40 x 40 pixels: none is counted twice or lost between calls.
    EXPECT_EQ(total, 1600u);
    EXPECT_EQ(host.completions, 1);
    auto bytes = ImageBytes("BUDGET");
    auto ref = ReferenceCounts(job);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 160, bytes.end()),
              CountBytes(ref, 0, ref.size()));
    // Once the job has ended, a call with time to spare computes nothing.
    EXPECT_EQ(comp.Advance(std::chrono::milliseconds(2)).pixels, 0u);
}

TEST_F(JobTest, AdvanceReportsWhatHappenedToAComputationNobodyWatches) {
    // Built without a host, so what it reports can only come back through the step reports.
    CComputation quiet;
    ComputeJob job = MakeJob(3, 19, 30, "QUIET");
    job.background = 0;
    ASSERT_EQ(quiet.Start(job, "C:\\ZELTO\\QUIET.ZIM"), 1);
    std::vector<std::pair<unsigned, unsigned>> blocks;
    std::vector<unsigned> rows;
    std::vector<EndReport> ends;
    while (quiet.Job().active) {
        // With no time allowed the job is spread over many calls, and the lists gathered from them
        // must still come out complete and in order.
        const StepReport step = quiet.Advance(std::chrono::nanoseconds(0));
        blocks.insert(blocks.end(), step.blocks.begin(), step.blocks.end());
        for (const JobProgress& p : step.progress) {
            EXPECT_EQ(p.name, "QUIET");
            EXPECT_FALSE(p.background);
            rows.push_back(p.row);
        }
        EXPECT_FALSE(step.writeFailed);
        if (step.finished)
            ends.push_back(step.end);
    }
    EXPECT_EQ(blocks, (std::vector<std::pair<unsigned, unsigned>>{{0, 8}, {8, 8}, {16, 3}}));
    // Progress comes at the start and at the last row of each full block; the three rows at the
    // end bring none.
    EXPECT_EQ(rows, (std::vector<unsigned>{0, 7, 15}));
    ASSERT_EQ(ends.size(), 1u) << "the end is reported once, after the call that reached it";
    EXPECT_EQ(ends[0].kind, EndReport::Kind::Completed);
    EXPECT_TRUE(ends[0].headerWritten);
    // Ended by the engine: the image is free for the next job; its file is left open for the host.
    EXPECT_TRUE(quiet.Image().IsOpen());
    EXPECT_EQ(CImageLock::Claim("C:\\ZELTO\\QUIET.ZIM").Status(), CImageLock::Result::kLocked);
    // Each Advance has already handed over its report, so nothing is left to take.
    EXPECT_TRUE(quiet.TakeReport().Empty());
    auto ref = ReferenceCounts(job);
    auto bytes = ImageBytes("QUIET");
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 160, bytes.end()),
              CountBytes(ref, 0, ref.size()));
}

TEST_F(JobTest, StepsByHandLeaveTheirReportForTheHost) {
    CComputation quiet;
    ASSERT_EQ(quiet.Start(MakeJob(2, 9, 30, "BYHAND"), "C:\\ZELTO\\BYHAND.ZIM"), 1);
    while (quiet.Job().active)
        quiet.ComputeNextPixel();
    // ComputeNextPixel returns no report. The events of all 18 steps gather in the computation
    // until they are taken here, and taking them empties it.
    const StepReport step = quiet.TakeReport();
    EXPECT_EQ(step.blocks, (std::vector<std::pair<unsigned, unsigned>>{{0, 8}, {8, 1}}));
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(step.end.kind, EndReport::Kind::Completed);
    EXPECT_TRUE(quiet.TakeReport().Empty());
}

TEST_F(JobTest, StartRefusesSizesTheHeaderCannotHold) {
    const struct { unsigned width, height; } cases[] = {{0, 4}, {4, 0}, {4, 32769}};
    for (const auto& c : cases) {
        ComputeJob job = MakeJob(4, 4, 10, "WIDE");
        // Only the job's own size is changed; the header still describes 4 x 4, so the refusal has
        // to come from these two fields. At a height of 32769 the last row would be 32768, one
        // more than a signed 16-bit field holds.
        job.width = static_cast<std::uint16_t>(c.width);
        job.height = static_cast<std::uint16_t>(c.height);
        EXPECT_EQ(comp.Start(job, "C:\\ZELTO\\WIDE.ZIM"), 0) << c.width << "x" << c.height;
        EXPECT_EQ(comp.Job().active, 0);
    }
}
