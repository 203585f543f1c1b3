// The scenes computed by the plain reference loop, by the engine on one thread and on all
// threads, side by side; every image must be byte-identical to the reference's. Passes are the
// loop passes really made: the reference runs every point not inside the cardioid or the disc to
// its escape or the limit; the engine stops a periodic point when its orbit comes back. The
// engine's times leave out reading its image back; the reference's include it.
//
//   zelto_scenes [--threads N] [--scene 1..5] [--quick]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_dir.h"
#include "bench/scene_list.h"
#include "compute/ahead.h"
#include "compute/job.h"
#include "compute/kernel.h"
#include "compute/setup.h"
#include "platform/bytes.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "reference/reference.h"
#include "workflow/headless_host.h"

namespace {

unsigned g_mirroredRows = 0;  // rows the last engine image copied from their mirror image

class NullHost : public HeadlessHost {
  public:
    void BlockWriteFailed(const platform::FileException& e, const EndReport&) override {
        std::fprintf(stderr, "block write failed: %s\n", e.what());
    }
};

double CpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

struct Timed {
    double wall = 0, cpu = 0;
};

// The engine as the window drives it: idle calls of a few milliseconds each. With stopped set,
// the computation is stopped halfway, in the middle of a block, as closing the window stops it,
// and a fresh window resumes it from its context file. The computation alone is timed into
// `timed`: reading the image back for the comparison is the bench's own work.
std::vector<unsigned char> EngineImage(const ComputeJob& job, unsigned threads,
                                       const std::filesystem::path& dir, bool stopped = false,
                                       Timed* timed = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuSeconds();
    {
        CComputeAhead ahead(threads);
        NullHost host;
        CComputation comp(host);
        host.comp = &comp;
        comp.SetComputeAhead(&ahead);
        if (!comp.Start(job, "C:\\SCENE.ZIM")) {
            std::fprintf(stderr, "cannot create %s\n", (dir / "SCENE.ZIM").c_str());
            std::exit(1);
        }
        const unsigned stopRow = job.height / 2 + 3;
        // Short idle calls on the way to the stop, so that a small image cannot finish in one.
        const auto budget = stopped ? std::chrono::milliseconds(0) : std::chrono::milliseconds(4);
        while (comp.Job().active && !(stopped && comp.Job().row >= stopRow))
            comp.Advance(budget);
        g_mirroredRows = comp.MirroredRows();
        // Then pixel by pixel to the middle of a row in the middle of a block.
        while (stopped && comp.Job().active &&
               (comp.Job().row % 8 != 3 || comp.Job().column != job.width / 2))
            comp.ComputeNextPixel();
        if (comp.Job().active && !comp.EndJob().contextWritten) {
            std::fprintf(stderr, "cannot write the context file\n");
            std::exit(1);
        }
    }
    if (stopped) {
        CComputeAhead ahead(threads);
        NullHost host;
        CComputation comp(host);
        host.comp = &comp;
        comp.SetComputeAhead(&ahead);
        if (comp.Resume("C:", "\\").status != CComputation::ResumeResult::Status::Resumed) {
            std::fprintf(stderr, "cannot resume\n");
            std::exit(1);
        }
        while (comp.Job().active)
            comp.Advance(std::chrono::milliseconds(4));
    }
    if (timed) {
        timed->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        timed->cpu = CpuSeconds() - c0;
    }
    // Read in one piece: a character at a time would cost the tall image a good part of its
    // time.
    std::ifstream in(dir / "SCENE.ZIM", std::ios::binary);
    std::vector<unsigned char> bytes(std::filesystem::file_size(dir / "SCENE.ZIM"));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Gone before the next run, so that it does not pay for dropping this one's pages.
    std::filesystem::remove(dir / "SCENE.ZIM");
    return bytes;
}

// The reference loop's passes (an escaping point's last pass included) and the share of the
// image's pixels at the limit.
struct Work {
    double passes = 0, inside = 0;
};
Work ReferenceWork(ComputeJob job, const std::vector<unsigned char>& image) {
    Work w;
    std::size_t at = ImageHeader::kSize;
    for (unsigned r = 0; r < job.height; ++r, job.cy = job.cy + job.stepY) {
        job.cx = job.minX;
        for (unsigned c = 0; c < job.width; ++c, at += 2, job.cx = job.cx + job.stepX) {
            const unsigned n = platform::GetU16(&image[at]);
            const unsigned limit = job.header.limit;
            if (n == limit)
                w.inside += 1;
            if (!InMainCardioid(job.cx, job.cy) && !InPeriod2Bulb(job.cx, job.cy))
                w.passes += n < limit ? n + 1 : limit;
        }
    }
    w.inside /= double(job.width) * job.height;
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    int only = 0;
    unsigned scale = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--scene") && i + 1 < argc) {
            only = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quick")) {
            scale = 4;  // a sixteenth of the pixels, for a first look
        } else {
            std::fprintf(stderr, "usage: zelto_scenes [--threads N] [--scene 1..5] [--quick]\n");
            return 2;
        }
    }
    const auto dir = BenchDirectory("zelto-scenes");
    std::filesystem::create_directories(dir);
    platform::SetDriveRoot('C', dir.string());

    std::printf("threads: %u; look-ahead bound %zu bytes\n", threads, CComputeAhead::kMemoryBound);
    std::printf("%-34s %-11s %8s %8s %10s %12s %7s %8s %s\n", "scene", "engine", "wall s", "cpu s",
                "passes", "passes/s/c", "inside", "speed-up", "image");
    bool allSame = true;
    for (int k = 0; k < int(std::size(kScenes)); ++k) {
        if (only && only != k + 1)
            continue;
        const Scene& s = kScenes[k];
        const ComputeJob job = SceneJob(s, scale);

        auto t0 = std::chrono::steady_clock::now();
        double c0 = CpuSeconds();
        const auto ref = reference::Image(job, "C:\\REF.ZIM");
        if (ref.empty()) {
            std::fprintf(stderr, "cannot write %s\n", (dir / "REF.ZIM").c_str());
            return 1;
        }
        const double tRef =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cRef = CpuSeconds() - c0;
        const Work work = ReferenceWork(job, ref);
        std::printf("%-34s %-11s %8.3f %8.3f %10.4g %12.4g %6.1f%% %8s %s\n", s.name, "reference",
                    tRef, cRef, work.passes, work.passes / tRef, 100 * work.inside, "1.00", "-");
        std::fflush(stdout);

        std::vector<unsigned> counts = {1u};
        if (threads > 2)
            counts.push_back(2u);
        if (threads > 1)
            counts.push_back(threads);
        for (unsigned n : counts) {
            const std::uint64_t p0 = InterleavedPasses();
            Timed timed;
            const auto img = EngineImage(job, n, dir, false, &timed);
            const double t = timed.wall, cpu = timed.cpu;
            const double passes = double(InterleavedPasses() - p0);
            const bool same = img == ref;
            allSame = allSame && same;
            const std::string label = "engine x" + std::to_string(n);
            std::printf("%-34s %-11s %8.3f %8.3f %10.4g %12.4g %7s %8.2f %s (%u rows mirrored)\n",
                        "", label.c_str(), t, cpu, passes, passes / t / n, "", tRef / t,
                        same ? "identical" : "DIFFERENT", g_mirroredRows);
            std::fflush(stdout);
        }
        // Stopped in the middle of a block and resumed, on all threads.
        const bool same = EngineImage(job, threads, dir, true) == ref;
        allSame = allSame && same;
        std::printf("%-34s %-11s %8s %8s %10s %12s %7s %8s %s\n", "", "stop+resume", "-", "-", "-",
                    "-", "", "-", same ? "identical" : "DIFFERENT");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    std::printf(allSame ? "all images byte-identical to the reference\n"
                        : "SOME IMAGES DIFFER FROM THE REFERENCE\n");
    return allSame ? 0 : 1;
}
