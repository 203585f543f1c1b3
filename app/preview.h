// The preview of a selection: its region's counts at the resolution it is shown in, computed at
// once on every core with the job's own kernel, at a lower depth when the full one would not
// finish within the time budget. Nothing is written to a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

struct PreviewRegion {
    long double minX = 0, maxY = 0;    // the top left pixel's point
    long double stepX = 0, stepY = 0;  // pixel (c, r) is (minX + c stepX, maxY - r stepY)
    int width = 0, height = 0;
    std::uint16_t limit = 1;
    std::uint16_t squareCutoff = 0;
};

struct PreviewCounts {
    std::vector<std::uint16_t> counts;  // row by row
    std::uint16_t depth = 0;            // the depth computed: limit, or less to keep the budget
};

// The counts of the region's pixels as the job counts them (PixelCount) at `depth`, rows spread
// over `threads` threads.
std::vector<std::uint16_t> RegionCounts(const PreviewRegion& region, std::uint16_t depth,
                                        unsigned threads);

// A sample of the region at full depth tells how long the whole would take on the threads;
// beyond the budget the depth is lowered in proportion (never below 16).
PreviewCounts ComputePreview(const PreviewRegion& region, unsigned threads,
                             std::chrono::microseconds budget);
