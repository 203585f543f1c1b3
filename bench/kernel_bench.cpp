// The kernel on points of different depth, and the job computing a whole image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_dir.h"
#include "compute/job.h"
#include "compute/kernel.h"
#include "compute/setup.h"
#include "platform/dos_path.h"
#include "reference/reference.h"
#include "workflow/headless_host.h"

namespace {

void BM_EscapeCount(benchmark::State& state) {
    // A point just outside the set near the cusp (escapes after about 300 passes), and the
    // centre of the period-3 bulb, which never escapes and runs to the limit.
    const long double cr = state.range(0) == 0 ? 0.2501L : -0.1225611668766536L;
    const long double ci = state.range(0) == 0 ? 0.0L : 0.7448617666197442L;
    const auto limit = static_cast<std::uint16_t>(state.range(1));
    std::uint64_t passes = 0;
    for (auto _ : state) {
        std::uint16_t n = EscapeCount(cr, ci, limit, 0);
        benchmark::DoNotOptimize(n);
        passes += n;
    }
    state.counters["passes/s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EscapeCount)->Args({0, 65535})->Args({1, 1000})->Args({1, 65535});

// Escaping points of the deep zoom, with and without periodicity detection: what an escaping
// point pays for the detection.
template <bool kReference>
void BM_DeepEscaping(benchmark::State& state) {
    const long double cr = -0.743643887037158704752L, ci = 0.131825904205311970493L;
    std::uint64_t passes = 0;
    int i = 0;
    for (auto _ : state) {
        const long double x = cr + 1e-14L * (i % 64), y = ci + 1e-14L * (i / 64 % 64);
        ++i;
        const std::uint16_t n =
            kReference ? reference::EscapeCount(x, y, 20000, 0) : EscapeCount(x, y, 20000, 0);
        benchmark::DoNotOptimize(n);
        passes += n;
    }
    state.counters["passes/s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeepEscaping<true>)->Name("BM_DeepEscaping/reference");
BENCHMARK(BM_DeepEscaping<false>)->Name("BM_DeepEscaping/kernel");

// The same points, 16 or 64 (a row's chunk) at a time through the interleaved kernel; s/pass is
// the time of one orbit's pass (times the clock: cycles per orbit-pass).
template <int kPoints>
void BM_DeepEscapingInterleaved(benchmark::State& state) {
    const long double cr = -0.743643887037158704752L, ci = 0.131825904205311970493L;
    std::uint64_t passes = 0;
    int i = 0;
    long double xs[kPoints], ys[kPoints];
    std::uint16_t counts[kPoints];
    for (auto _ : state) {
        for (int k = 0; k < kPoints; ++k, ++i) {
            xs[k] = cr + 1e-14L * (i % 64);
            ys[k] = ci + 1e-14L * (i / 64 % 64);
        }
        EscapeCounts(xs, ys, kPoints, 20000, 0, counts);
        for (std::uint16_t n : counts)
            passes += n;
    }
    state.counters["passes/s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
    state.counters["s/pass"] = benchmark::Counter(
        double(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeepEscapingInterleaved<16>)->Name("BM_DeepEscaping/interleaved");
BENCHMARK(BM_DeepEscapingInterleaved<64>)->Name("BM_DeepEscaping/interleaved64");

// The block loop on its own: 63 points just right of the cusp, each about 31000 passes before it
// escapes and all within a few passes of one another, so that lanes stay full and starts, ends
// and redone blocks are a few in a thousand. s/pass times the clock is the loop's cycles per
// orbit-pass; the reference loop on the same points beside it.
template <bool kReference>
void BM_LongOrbits(benchmark::State& state) {
    constexpr int kPoints = 63;
    long double xs[kPoints], ys[kPoints];
    for (int k = 0; k < kPoints; ++k) {
        xs[k] = 0.25L + 1e-8L * (1 + k / 1000.0L);
        ys[k] = 0.0L;
    }
    std::uint16_t counts[kPoints];
    std::uint64_t passes = 0;
    for (auto _ : state) {
        if (kReference) {
            for (int k = 0; k < kPoints; ++k)
                counts[k] = reference::EscapeCount(xs[k], ys[k], 65535, 0);
        } else {
            EscapeCounts(xs, ys, kPoints, 65535, 0, counts);
        }
        for (std::uint16_t n : counts)
            passes += n;
    }
    state.counters["s/pass"] = benchmark::Counter(
        double(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LongOrbits<true>)->Name("BM_LongOrbits/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongOrbits<false>)->Name("BM_LongOrbits/interleaved")->Unit(benchmark::kMillisecond);

void BM_JobWholeImage(benchmark::State& state) {
    const auto dir = BenchDirectory("zelto-bench");
    std::filesystem::create_directories(dir);
    platform::SetDriveRoot('C', dir.string());
    const auto side = static_cast<unsigned>(state.range(0));
    std::uint64_t pixels = 0;
    for (auto _ : state) {
        HeadlessHost host;
        CComputation comp(host);
        host.comp = &comp;
        ComputeSetup s;
        s.newImageName = "BENCH";
        s.iterationDepth = "1000";
        s.horizontalSize = s.verticalSize = std::to_string(side);
        s.minXCoord = "-2.0";
        s.maxXCoord = "0.5";
        s.minYCoord = "-1.25";
        s.maxYCoord = "1.25";
        s.computeInBackground = 1;
        ComputeJob job = comp.Job();
        ConvertSetup(s, job);
        FitToAspect(job);
        SetStartValues(job);
        if (!comp.Start(job, "C:\\BENCH.ZIM")) {
            state.SkipWithError("cannot create the image file");
            break;
        }
        while (comp.Job().active)
            comp.ComputeNextPixel();
        pixels += std::uint64_t{side} * side;
    }
    state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_JobWholeImage)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
