/*
 * Turns a region of the plane into a grid of iteration counts under a time budget. ComputePreview
 * times a coarse sample, lowers the depth if the estimate for the whole is too long, then has
 * RegionCounts compute the full grid. RegionCounts owns the buffer and deals its rows out to
 * threads running CountRows, which need no lock because no two write the same row.
 */
#include "app/preview.h"

#include <algorithm>
#include <thread>

#include "compute/kernel.h"

namespace {

// Rows first, r, r + threads, ...: neighbouring rows cost alike, so the threads end together.
void CountRows(const PreviewRegion& g, std::uint16_t depth, unsigned first, unsigned every,
               std::uint16_t* out) {
    long double cr[kRowPixelsMax];
    for (int r = static_cast<int>(first); r < g.height; r += static_cast<int>(every)) {
        const long double ci = g.maxY - g.stepY * static_cast<long double>(r);
        for (int c0 = 0; c0 < g.width; c0 += static_cast<int>(kRowPixelsMax)) {
            const int n = std::min(static_cast<int>(kRowPixelsMax), g.width - c0);
            // Each point is computed from its column index, not by adding steps, so rounding
            // errors do not pile up along the row.
            for (int k = 0; k < n; ++k)
                cr[k] = g.minX + g.stepX * static_cast<long double>(c0 + k);
            RowCounts(cr, ci, static_cast<std::size_t>(n), depth, g.squareCutoff,
                      out + static_cast<std::size_t>(r) * static_cast<std::size_t>(g.width) +
                          static_cast<std::size_t>(c0));
        }
    }
}

}  // namespace

std::vector<std::uint16_t> RegionCounts(const PreviewRegion& region, std::uint16_t depth,
                                        unsigned threads) {
    std::vector<std::uint16_t> counts(static_cast<std::size_t>(std::max(0, region.width)) *
                                      static_cast<std::size_t>(std::max(0, region.height)));
    if (counts.empty())
        return counts;
    // At least one thread and at most one per row; the empty case has returned already, so the
    // upper bound is not 0.
    threads = std::clamp(threads, 1u, static_cast<unsigned>(region.height));
    std::vector<std::thread> pool;
    // The calling thread takes share 0 itself. The workers hold a reference to the region and a
    // pointer into counts, so they must be joined before returning.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(CountRows, std::cref(region), depth, t, threads, counts.data());
    CountRows(region, depth, 0, threads, counts.data());
    for (std::thread& t : pool)
        t.join();
    return counts;
}

PreviewCounts ComputePreview(const PreviewRegion& region, unsigned threads,
                             std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    PreviewCounts out;
    out.depth = std::max<std::uint16_t>(region.limit, 1);
    if (region.width <= 0 || region.height <= 0)
        return out;
    // Every 8th pixel along both axes, at full depth.
    constexpr int kEvery = 8;
    // Same area with steps 8 times as wide, sizes rounded up: 320 x 240 gives 40 x 30.
    PreviewRegion sample = region;
    sample.width = (region.width + kEvery - 1) / kEvery;
    sample.height = (region.height + kEvery - 1) / kEvery;
    sample.stepX = region.stepX * kEvery;
    sample.stepY = region.stepY * kEvery;
    // On one thread, so that starting threads does not count as work that grows with the area.
    const auto t0 = Clock::now();
    RegionCounts(sample, out.depth, 1);
    const double spent = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    // Scaled by pixel count and divided among the threads: a 2 ms sample of 1/64 of the pixels
    // means 128 ms, or 16 ms on 8 threads.
    const double whole = spent * (static_cast<double>(region.width) * region.height) /
                         (static_cast<double>(sample.width) * sample.height) /
                         std::max(1u, threads);
    const double allowed = static_cast<double>(budget.count()) - spent;
    if (whole > allowed && out.depth > 16) {
        // Depth 1000 with 100 ms left and 400 ms estimated becomes 250. If the sample alone used
        // up the budget, the result is 16.
        const double scaled = out.depth * std::max(0.0, allowed) / whole;
        out.depth =
            static_cast<std::uint16_t>(std::clamp(scaled, 16.0, static_cast<double>(out.depth)));
    }
    out.counts = RegionCounts(region, out.depth, threads);
    return out;
}
