#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "compute/ahead.h"
#include "compute/job_fixture.h"
#include "reference/reference.h"

using testing_support::ReadBytes;
using testing_support::TempDir;

TEST(Periodicity, CountsEqualThePlainLoopOnAGrid) {
    // A grid over the whole set and a boundary zoom, in both modes, at depths that make the
    // orbits of interior points settle into exact cycles; the scalar kernel and the rows of the
    // interleaved one.
    struct Area {
        long double x0, y0, size;
        std::uint16_t depth;
    } areas[] = {{-2.0L, -1.25L, 2.5L, 3000}, {-0.7455L, 0.1045L, 0.001L, 5000}};
    for (const auto& a : areas) {
        for (std::uint16_t square : {0, 1}) {
            for (int i = 0; i < 48; ++i) {
                for (int k = 0; k < 48; ++k) {
                    const long double cr = a.x0 + a.size * i / 48;
                    const long double ci = a.y0 + a.size * k / 48;
                    ASSERT_EQ(EscapeCount(cr, ci, a.depth, square),
                              reference::EscapeCount(cr, ci, a.depth, square))
                        << double(cr) << " " << double(ci);
                }
            }
            // Rows longer than RowCounts takes at once, through the cardioid and the disc.
            for (int k = 0; k < 48; ++k) {
                constexpr int kWide = 100;
                long double cr[kWide];
                std::uint16_t counts[kWide];
                const long double ci = a.y0 + a.size * k / 48;
                for (int i = 0; i < kWide; ++i)
                    cr[i] = a.x0 + a.size * i / kWide;
                RowCounts(cr, ci, kWide, a.depth, square, counts);
                for (int i = 0; i < kWide; ++i) {
                    const bool inside = InMainCardioid(cr[i], ci) || InPeriod2Bulb(cr[i], ci);
                    ASSERT_EQ(counts[i],
                              inside ? a.depth : reference::EscapeCount(cr[i], ci, a.depth, square))
                        << double(cr[i]) << " " << double(ci);
                }
            }
        }
    }
}

namespace {

struct AheadTest : ::testing::Test {
    TempDir tmp;
    AheadTest() { std::filesystem::create_directories(tmp.OnC("ZELTO")); }

    // Computes job as the window does, with `threads` compute threads; returns the image bytes.
    // stopRow > 0 stops at that pixel and resumes in a fresh window before finishing.
    std::uint64_t taken = 0;  // counts the last computation took from its workers
    unsigned mirrored = 0;    // rows its first part copied from their mirror image

    std::vector<unsigned char> Compute(const ComputeJob& job, unsigned threads,
                                       unsigned stopRow = 0, unsigned stopColumn = 0) {
        const std::string name = job.header.Name();
        const bool stopping = stopRow != 0;
        {
            CComputeAhead ahead(threads);
            taken = 0;
            FakeHost host;
            CComputation comp(host);
            host.comp = &comp;
            comp.SetComputeAhead(&ahead);
            EXPECT_EQ(comp.Start(job, "C:\\ZELTO\\" + name + ".ZIM"), 1);
            while (comp.Job().active &&
                   !(stopping && comp.Job().row == stopRow && comp.Job().column == stopColumn)) {
                if (stopping)
                    comp.ComputeNextPixel();
                else
                    comp.Advance(std::chrono::milliseconds(1));
            }
            mirrored = comp.MirroredRows();
            EXPECT_EQ(comp.Job().active, stopping);
            // Closing the window: a stopped job leaves its context, a finished one nothing to end.
            EXPECT_EQ(comp.EndJob().contextWritten, stopping);
            taken += ahead.Taken();
        }
        // The stopped one is resumed by a fresh window; a finished one has no context to resume.
        CComputeAhead ahead(threads);
        FakeHost host;
        CComputation comp(host);
        host.comp = &comp;
        comp.SetComputeAhead(&ahead);
        EXPECT_EQ(comp.Resume("C:", "\\ZELTO").status,
                  stopping ? CComputation::ResumeResult::Status::Resumed
                           : CComputation::ResumeResult::Status::NoContext);
        while (comp.Job().active)
            comp.Advance(std::chrono::milliseconds(1));
        EXPECT_EQ(host.completions, stopping ? 1 : 0);
        taken += ahead.Taken();
        auto bytes = ReadBytes(tmp.OnC("ZELTO/" + name + ".ZIM"));
        std::filesystem::remove(tmp.OnC("ZELTO/" + name + ".ZIM"));
        return bytes;
    }
};

}  // namespace

TEST_F(AheadTest, ImagesAreByteIdenticalAtEveryThreadCount) {
    const Region boundary{-0.7500L, 0.1000L, -0.7400L, 0.1100L};
    enum Workers { kEither, kJoin, kStayParked };
    struct Scene {
        unsigned w, h;
        std::uint16_t depth;
        Region r;
        Workers workers;  // whether a row is worth sharing
    } scenes[] = {{97, 61, 256, Region{}, kEither},
                  {130, 140, 2000, boundary, kJoin},
                  {1280, 9, 100, Region{}, kEither},
                  {3000, 11, 300, boundary, kEither},
                  {300, 40, 16, Region{}, kStayParked}};
    for (const auto& s : scenes) {
        ComputeJob job = MakeJob(s.w, s.h, s.depth, "SCENE", s.r);
        const auto plain = Compute(job, 1);
        ASSERT_EQ(plain.size(), 160u + 2u * s.w * s.h);
        EXPECT_EQ(plain, reference::Image(job, "C:\\ZELTO\\REF.ZIM"))
            << s.w << "x" << s.h << ": one thread against the one-pixel loop";
        for (unsigned threads : {2u, 3u, 8u, 15u}) {
            EXPECT_EQ(Compute(job, threads), plain) << s.w << "x" << s.h << " at " << threads;
            // Rows worth sharing are shared, rows too cheap are not; the rest may go either way.
            EXPECT_TRUE(s.workers == kEither || (taken > 0) == (s.workers == kJoin))
                << taken << " counts taken from the workers at " << threads;
        }
        // Stopped in the middle of a block and resumed by a fresh window: in the middle of a
        // chunk, and where a chunk begins (or, in a narrow image, before a row's last pixel).
        for (unsigned column : {s.w / 3, std::min(s.w - 1, CComputeAhead::kChunk)}) {
            for (unsigned threads : {1u, 2u, 3u, 4u, 8u, 15u}) {
                EXPECT_EQ(Compute(job, threads, s.h / 2 + 1, column), plain)
                    << s.w << "x" << s.h << " stopped at column " << column << " and resumed at "
                    << threads;
            }
        }
    }
}

TEST_F(AheadTest, RowsAreCopiedOnlyFromAnExactMirrorImage) {
    // Rows whose imaginary coordinate is bit for bit the negation of an earlier row's take its
    // counts; a region that is only nearly symmetric, or not at all, computes every row. The
    // image is the one-pixel loop's either way, on one thread and with workers that leave the
    // copied rows, and when the job is stopped mid-block and resumed.
    const long double nudge = std::ldexp(1.0L, -60);
    struct Case {
        const char* what;
        unsigned h;
        Region r;
        unsigned copied;  // on one thread, from the start
    } cases[] = {
        // Steps of 1/16 from 1: rows r and 32 - r mirror; rows 17 .. 31 copy.
        {"centred on the axis", 32, Region{-2.0L, -1.0L, 0.5L, 1.0L}, 15},
        // From 1.5 down: rows r and 48 - r mirror, the axis at row 24; rows 25 .. 39 copy.
        {"off centre", 40, Region{-2.0L, -1.0L, 0.5L, 1.5L}, 15},
        {"nearly symmetric", 32, Region{-2.0L, -1.0L, 0.5L, 1.0L + nudge}, 0},
        {"one side of the axis", 32, Region{-2.0L, 0.1L, 0.5L, 0.6L}, 0},
    };
    for (const auto& c : cases) {
        for (std::uint16_t square : {0, 1}) {
            ComputeJob job = MakeJob(40, c.h, 300, "MIRROR", c.r);
            job.squareCutoff = square;
            const auto ref = reference::Image(job, "C:\\ZELTO\\REF.ZIM");
            EXPECT_EQ(Compute(job, 1), ref) << c.what << ", mode " << square;
            EXPECT_EQ(mirrored, c.copied) << c.what << ", mode " << square;
            EXPECT_EQ(Compute(job, 3), ref) << c.what << " with workers, mode " << square;
            EXPECT_EQ(mirrored, c.copied) << c.what << " with workers, mode " << square;
            EXPECT_EQ(Compute(job, 3, c.h * 3 / 4, 13), ref) << c.what << ", stopped and resumed";
        }
    }
}

TEST_F(AheadTest, ContextsAfterRunsOfPixelsAreThoseOfTheOnePixelJob) {
    // Idle calls take pixels a run at a time (a chunk, a copied row); wherever one stops, the
    // job stopped there writes the context and image the one-pixel job writes at that pixel.
    // A symmetric region (copied rows) and a boundary zoom, with and without workers.
    const Region boundary{-0.7500L, 0.1000L, -0.7400L, 0.1100L};
    struct Case {
        Region r;
        std::uint16_t depth;
    } cases[] = {{Region{-2.0L, -1.0L, 0.5L, 1.0L}, 200}, {boundary, 1500}};
    auto stopAndRead = [&](CComputation& comp, const ComputeJob& job) {
        EXPECT_TRUE(comp.EndJob().contextWritten);
        auto bytes = ReadBytes(tmp.OnC("ZELTO/RUNS.CTX"));
        const auto image = ReadBytes(tmp.OnC("ZELTO/RUNS.ZIM"));
        bytes.insert(bytes.end(), image.begin(), image.end());
        std::filesystem::remove(tmp.OnC("ZELTO/RUNS.CTX"));
        std::filesystem::remove(tmp.OnC("ZELTO/RUNS.ZIM"));
        EXPECT_GT(bytes.size(), 2u * job.width) << "nothing was written";
        return bytes;
    };
    for (const auto& c : cases) {
        // Wider than two chunks, so that runs end at chunk ends as well as at rows' ends.
        const ComputeJob job = MakeJob(2 * CComputeAhead::kChunk + 40, 32, c.depth, "RUNS", c.r);
        for (unsigned threads : {1u, 3u}) {
            for (unsigned stopRow : {2u, 11u, 20u, 29u}) {
                unsigned row, column;
                std::vector<unsigned char> runs;
                {
                    CComputeAhead ahead(threads);
                    FakeHost host;
                    CComputation comp(host);
                    host.comp = &comp;
                    comp.SetComputeAhead(&ahead);
                    ASSERT_EQ(comp.Start(job, "C:\\ZELTO\\RUNS.ZIM"), 1);
                    while (comp.Job().active && comp.Job().row < stopRow)
                        comp.Advance(std::chrono::nanoseconds(0));
                    ASSERT_TRUE(comp.Job().active);
                    row = comp.Job().row;
                    column = comp.Job().column;
                    runs = stopAndRead(comp, job);
                }
                FakeHost host;
                CComputation comp(host);
                host.comp = &comp;
                ASSERT_EQ(comp.Start(job, "C:\\ZELTO\\RUNS.ZIM"), 1);
                while (comp.Job().row != row || comp.Job().column != column)
                    comp.ComputeNextPixel();
                EXPECT_EQ(stopAndRead(comp, job), runs)
                    << "stopped at row " << row << ", column " << column << " on " << threads;
            }
        }
    }
}

TEST_F(AheadTest, TheJobComputesShortRunsWithinItsBudget) {
    // Every pixel inside the cardioid at depth 5000: its count is the limit, so each one counts
    // as more work than an idle call does between two looks at the clock. With no workers the
    // job computes every count itself, and a call past its deadline computes one short run, not
    // the rest of a chunk.
    CComputeAhead ahead(1);
    FakeHost host;
    CComputation comp(host);
    host.comp = &comp;
    comp.SetComputeAhead(&ahead);
    const ComputeJob job =
        MakeJob(CComputeAhead::kChunk + 100, 3, 5000, "SHORT", Region{-0.5L, -0.2L, 0.0L, 0.2L});
    ASSERT_EQ(comp.Start(job, "C:\\ZELTO\\SHORT.ZIM"), 1);
    unsigned calls = 0;
    while (comp.Job().active) {
        const StepReport step = comp.Advance(std::chrono::nanoseconds(0));
        EXPECT_GE(step.pixels, 1u);
        EXPECT_LE(step.pixels, CComputeAhead::kOwnRun) << "call " << calls;
        ++calls;
    }
    EXPECT_EQ(host.completions, 1);
}

TEST_F(AheadTest, LookAheadSlidesWithTheJob) {
    // The job computes a first row worth sharing (inside the cardioid, every pixel at the limit)
    // and leaves it: the workers join and fill the window, and while the job stands still they
    // go no further. They are woken again for a stretch of rows, not for each.
    CComputeAhead ahead(4);
    ComputeJob job = MakeJob(64, 1000, 1000, "STILL", Region{-0.5L, -0.2L, 0.0L, 0.2L});
    job.active = 1;
    ahead.Begin(job);
    EXPECT_FALSE(ahead.Engaged());
    for (; job.column < job.width; ++job.column) {
        EXPECT_EQ(ahead.Count(job), 1000);
        job.cx = job.cx + job.stepX;
    }
    ahead.RowDone(0);
    ASSERT_TRUE(ahead.Engaged());
    auto waitFor = [&](unsigned row) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ahead.Ready(row, 63) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ahead.Ready(row, 63);
    };
    const unsigned last = CComputeAhead::kWindowRows;  // rows 1 .. kWindowRows
    ASSERT_TRUE(waitFor(last));
    EXPECT_FALSE(ahead.Ready(last + 1, 0)) << "the row past the window has no slot yet";
    for (unsigned row = 1; row < CComputeAhead::kWakeRows; ++row)
        ahead.RowDone(row);
    EXPECT_TRUE(waitFor(last + CComputeAhead::kWakeRows - 1));
    std::uint16_t count = 0;
    EXPECT_TRUE(ahead.Take(last, 63, count));
    EXPECT_EQ(count, 1000);
    ahead.Stop();
    EXPECT_FALSE(ahead.Take(last, 63, count)) << "nothing is taken after a stop";
}
