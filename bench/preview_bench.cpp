// The selection's preview: how long ComputePreview takes at the preview's size (a third of a
// 1280-wide window, 320 x 240) on every core, and the depth it keeps within its 150 ms budget.
// Run: build/dev/bench/zelto_preview_bench
#include <benchmark/benchmark.h>

#include <thread>

#include "app/preview.h"

namespace {

struct Scene {
    const char* name;
    long double minX, maxY, width;  // the region's top left and width; 4:3
    std::uint16_t depth;
};

constexpr Scene kScenes[] = {
    {"whole set, depth 256", -2.0L, 1.125L, 3.0L, 256},
    {"seahorse valley, depth 2000", -0.80L, 0.20L, 0.08L, 2000},
    {"mostly inside, depth 20000", -0.60L, 0.30L, 0.40L, 20000},
    {"spiral, depth 65535", -0.7436L, 0.1319L, 0.0004L, 65535},
};

void BM_Preview(benchmark::State& state) {
    const Scene& s = kScenes[state.range(0)];
    PreviewRegion g;
    g.width = 320;
    g.height = 240;
    g.minX = s.minX;
    g.maxY = s.maxY;
    g.stepX = s.width / g.width;
    g.stepY = s.width * 0.75L / g.height;
    g.limit = s.depth;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::uint16_t depth = 0;
    for (auto _ : state) {
        const PreviewCounts p = ComputePreview(g, threads, std::chrono::milliseconds(150));
        depth = p.depth;
        benchmark::DoNotOptimize(p.counts.data());
    }
    state.SetLabel(s.name);
    state.counters["depth kept"] = depth;
    state.counters["threads"] = threads;
}
BENCHMARK(BM_Preview)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
