// The smooth value: continuous where the count steps, near the count, and the count itself where
// there is no escape to measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "compute/job_fixture.h"
#include "compute/kernel.h"
#include "compute/smooth.h"
#include "image/image_file.h"
#include "support/temp_dir.h"

namespace {

// The measure: along a line of 8001 closely spaced points where the counts change slowly, the
// change of the smooth value between neighbours whose counts differ by one (a band edge), as the
// largest change and the median, against the largest change between neighbours of one count. A
// continuous value changes at an edge about as much as inside a band, far below the count's step
// of 1 (the count itself, taken as the value, would change by exactly 1 there).
struct Steps {
    double atEdges = 0, medianAtEdges = 0, withinBands = 0;
    int edges = 0;
};

Steps Measure(long double x0, long double y0, long double x1, long double y1, std::uint16_t limit) {
    constexpr int kPoints = 8000;
    Steps s;
    std::vector<double> edgeSteps;
    float last = 0;
    std::uint16_t lastCount = 0;
    for (int i = 0; i <= kPoints; ++i) {
        const long double x = x0 + (x1 - x0) * i / kPoints;
        const long double y = y0 + (y1 - y0) * i / kPoints;
        const std::uint16_t count = PixelCount(x, y, limit, 0);
        const float v = SmoothValue(x, y, count, limit, 0);
        // Near the count: the colours it blends are those of neighbouring counts.
        EXPECT_LT(std::fabs(double{v} - count), 2.5) << "at " << static_cast<double>(x);
        if (i > 0 && count < limit && lastCount < limit) {
            const double step = std::fabs(double{v} - last);
            if (count == lastCount + 1 || lastCount == count + 1) {
                s.atEdges = std::max(s.atEdges, step);
                edgeSteps.push_back(step);
            } else if (count == lastCount) {
                s.withinBands = std::max(s.withinBands, step);
            }
        }
        last = v;
        lastCount = count;
    }
    s.edges = static_cast<int>(edgeSteps.size());
    if (!edgeSteps.empty()) {
        std::nth_element(edgeSteps.begin(), edgeSteps.begin() + edgeSteps.size() / 2,
                         edgeSteps.end());
        s.medianAtEdges = edgeSteps[edgeSteps.size() / 2];
    }
    return s;
}

TEST(SmoothValue, ContinuousAcrossCountBoundaries) {
    const struct {
        const char* what;
        long double x0, y0, x1, y1;
        std::uint16_t limit;
    } regions[] = {
        {"from far outside towards the set", -2.5L, 1.5L, -1.0L, 0.6L, 100},
        {"towards the cardioid's cusp", 0.26L, 0.0L, 0.5L, 0.0L, 1000},
        {"down the imaginary axis towards i", 0.0L, 2.0L, 0.0L, 1.01L, 1000},
        {"along the real axis towards the cusp", 2.0L, 0.0L, 0.3L, 0.0L, 2000},
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.what);
        const Steps s = Measure(r.x0, r.y0, r.x1, r.y1, r.limit);
        EXPECT_GE(s.edges, 3);
        // Counts step by 1 there; the value by far less than that.
        EXPECT_LT(s.medianAtEdges, 0.1);
        EXPECT_LT(s.atEdges, 0.25);
        EXPECT_LT(s.atEdges, 3 * s.withinBands + 0.01);
    }
}

TEST(SmoothValue, TheCountWhereThereIsNoEscapeToMeasure) {
    // Inside the set (the limit), and a count the orbit does not escape at.
    EXPECT_EQ(SmoothValue(-0.1L, 0.1L, 100, 100, 0), 100.0f);
    const std::uint16_t count = PixelCount(1.0L, 1.0L, 100, 0);
    EXPECT_NE(SmoothValue(1.0L, 1.0L, count, 100, 0), static_cast<float>(count));
    EXPECT_EQ(SmoothValue(1.0L, 1.0L, static_cast<std::uint16_t>(count + 1), 100, 0),
              static_cast<float>(count + 1));
    EXPECT_EQ(SmoothValue(1.0L, 1.0L, static_cast<std::uint16_t>(count - 1), 100, 0),
              static_cast<float>(count - 1));
}

}  // namespace

TEST(SmoothFileWriter, AnOutputThatCannotBeMadeLeavesTheWriterIdle) {
    testing_support::TempDir tmp;
    std::filesystem::create_directories(tmp.OnC("ZELTO"));
    const ComputeJob job = MakeJob(8, 8, 64);
    CImageFile image;
    image.SetPath("C:\\ZELTO\\S.ZIM");
    ASSERT_TRUE(image.Create(job.header));
    ASSERT_TRUE(image.OpenForRead());
    SmoothFileWriter writer;
    EXPECT_NE(writer.Begin(job, image, tmp.OnC("NOWHERE/S.ZSM").string()), 0);
    EXPECT_FALSE(writer.Active());
}
