// A window stand-in for the computation, and small jobs to run on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "compute/job.h"
#include "compute/kernel.h"
#include "compute/setup.h"
#include "support/temp_dir.h"
#include "workflow/start_job.h"

// Records what the computation reports, in call order, so that a test can compare whole sequences
// after the run. `comp` has to be set before a job completes, because Completed goes through it.
class FakeHost : public JobHost {
  public:
    CComputation* comp = nullptr;
    std::string displayed = "MAIN";
    std::vector<std::string> titles;
    std::vector<std::pair<unsigned, unsigned>> blocks;  // first row and rows of each write
    std::vector<EndReport> ends;
    int completions = 0;
    int writeFailures = 0;
    int lastError = 0;

    void Progressed(const JobProgress& p) override {
        // The title is formed during the call, so a later change of `displayed` affects only the
        // titles that follow.
        titles.push_back(ProgressTitle(p, displayed));
    }
    void BlocksWritten(unsigned firstRow, unsigned rows) override {
        blocks.emplace_back(firstRow, rows);
    }
    void Completed(const EndReport& r) override {
        ++completions;
        ends.push_back(r);
        comp->CloseImage();
    }
    void BlockWriteFailed(const platform::FileException& e, const EndReport& r) override {
        ++writeFailures;
        lastError = e.OsError();
        ends.push_back(r);
    }
};

struct Region {
    long double minX = -2.0L, minY = -1.25L, maxX = 0.5L, maxY = 1.25L;
};

// A job with its start values, as the set-up leaves it before creating the image.
inline ComputeJob MakeJob(unsigned width, unsigned height, std::uint16_t limit,
                          const char* name = "TEST", Region reg = {}) {
    ComputeJob job;
    job.width = static_cast<std::uint16_t>(width);
    job.height = static_cast<std::uint16_t>(height);
    job.minX = reg.minX;
    job.minY = reg.minY;
    job.maxX = reg.maxX;
    job.maxY = reg.maxY;
    // The header holds the last column and row, not the size: 10 x 20 gives right 9 and top 19. A
    // height of 32768 gives 32767, the largest value the field can hold.
    job.header.right = static_cast<std::int16_t>(width - 1);
    job.header.top = static_cast<std::int16_t>(height - 1);
    job.header.limit = limit;
    job.header.SetName(name);
    FormatCoordinate(job.header.minXText, job.minX);
    FormatCoordinate(job.header.minYText, job.minY);
    FormatCoordinate(job.header.maxXText, job.maxX);
    FormatCoordinate(job.header.maxYText, job.maxY);
    // Runs last, when size, corners and limit are in place. Nothing above sets stepX or stepY,
    // which ReferenceCounts needs.
    SetStartValues(job);
    return job;
}

// Counts of every pixel, formed independently of the job: the row's point by repeated addition.
inline std::vector<std::uint16_t> ReferenceCounts(const ComputeJob& job) {
    std::vector<std::uint16_t> counts;
    long double cy = job.maxY;
    for (unsigned r = 0; r < job.height; ++r) {
        long double cx = job.minX;
        for (unsigned c = 0; c < job.width; ++c) {
            const bool inside = InMainCardioid(cx, cy) || InPeriod2Bulb(cx, cy);
            // Points of the cardioid and the period-2 bulb never escape, so they get the limit
            // without the loop.
            counts.push_back(inside ? job.header.limit
                                    : EscapeCount(cx, cy, job.header.limit, job.squareCutoff));
            // Adding the step repeatedly accumulates rounding. minX + c * stepX could differ in
            // the last bits and change a count at the boundary.
            cx = cx + job.stepX;
        }
        cy = cy + job.stepY;
    }
    return counts;
}

// The counts as the image file stores them, low byte first: 0x1234 becomes 34 12. `first` and `n`
// are in counts, not bytes, and first + n must not pass the end of the vector.
inline std::vector<unsigned char> CountBytes(const std::vector<std::uint16_t>& counts,
                                             std::size_t first, std::size_t n) {
    std::vector<unsigned char> b;
    for (std::size_t i = first; i < first + n; ++i) {
        b.push_back(static_cast<unsigned char>(counts[i]));
        b.push_back(static_cast<unsigned char>(counts[i] >> 8));
    }
    return b;
}

// A computation with its window stand-in, over a temporary image directory C:\ZELTO.
struct JobFixture : ::testing::Test {
    // The order of these members matters: `comp` is bound to `host`, and `tmp` is destroyed last,
    // after the computation that may still have a file open in it.
    testing_support::TempDir tmp;
    FakeHost host;
    CComputation comp{host};

    JobFixture() {
        host.comp = &comp;
        std::filesystem::create_directories(tmp.OnC("ZELTO"));
    }
    // Creates the job's image in C:\ZELTO and starts it.
    void Start(const ComputeJob& job) {
        // A failed ASSERT leaves only this function, and the calling test runs on.
        ASSERT_EQ(comp.Start(job, "C:\\ZELTO\\" + job.header.Name() + ".ZIM"), 1);
        ASSERT_EQ(comp.Job().active, 1);
    }
    std::filesystem::path OnZelto(const std::string& file) { return tmp.OnC("ZELTO/" + file); }
};

inline void RunToEnd(CComputation& comp) {
    while (comp.Job().active)
        comp.ComputeNextPixel();
}
