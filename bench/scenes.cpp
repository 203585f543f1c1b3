// Four scenes computed by the plain reference loop, by the engine on one thread and on all
// threads, side by side; every image must be byte-identical to the reference's.
//
//   zelto_scenes [--threads N] [--scene 1..4] [--quick]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

class NullHost : public HeadlessHost {
  public:
    void BlockWriteFailed(const platform::FileException& e, const EndReport&) override {
        std::fprintf(stderr, "block write failed: %s\n", e.what());
    }
};

// The engine as the window drives it: idle calls of a few milliseconds each.
// The engine as the window drives it: idle calls of a few milliseconds each. With stopped set,
// the computation is stopped halfway, in the middle of a block, as closing the window stops it,
// and a fresh window resumes it from its context file.
std::vector<unsigned char> EngineImage(const ComputeJob& job, unsigned threads,
                                       const std::filesystem::path& dir, bool stopped = false) {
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
    std::ifstream in(dir / "SCENE.ZIM", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Iterations(const std::vector<unsigned char>& image) {
    double sum = 0;
    for (std::size_t i = 160; i + 1 < image.size(); i += 2)
        sum += platform::GetU16(&image[i]);
    return sum;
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
            std::fprintf(stderr, "usage: zelto_scenes [--threads N] [--scene 1..4] [--quick]\n");
            return 2;
        }
    }
    const auto dir = std::filesystem::temp_directory_path() / "zelto-scenes";
    std::filesystem::create_directories(dir);
    platform::SetDriveRoot('C', dir.string());

    std::printf("threads: %u; look-ahead bound %zu bytes\n", threads, CComputeAhead::kMemoryBound);
    std::printf("%-36s %-12s %9s %12s %12s %8s %s\n", "scene", "engine", "wall s", "pixels/s",
                "iter/s", "speed-up", "image");
    bool allSame = true;
    for (int k = 0; k < 4; ++k) {
        if (only && only != k + 1)
            continue;
        const Scene& s = kScenes[k];
        const ComputeJob job = SceneJob(s, scale);
        const double pixels = double(job.width) * job.height;

        auto t0 = std::chrono::steady_clock::now();
        const auto ref = reference::Image(job, "C:\\REF.ZIM");
        if (ref.empty()) {
            std::fprintf(stderr, "cannot write %s\n", (dir / "REF.ZIM").c_str());
            return 1;
        }
        const double tRef =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double iters = Iterations(ref);
        std::printf("%-36s %-12s %9.3f %12.0f %12.4g %8s %s\n", s.name, "reference", tRef,
                    pixels / tRef, iters / tRef, "1.00", "-");
        std::fflush(stdout);

        std::vector<unsigned> counts = {1u};
        if (threads > 2)
            counts.push_back(2u);
        if (threads > 1)
            counts.push_back(threads);
        for (unsigned n : counts) {
            t0 = std::chrono::steady_clock::now();
            const auto img = EngineImage(job, n, dir);
            const double t =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const bool same = img == ref;
            allSame = allSame && same;
            const std::string label = "engine x" + std::to_string(n);
            std::printf("%-36s %-12s %9.3f %12.0f %12.4g %8.2f %s\n", "", label.c_str(), t,
                        pixels / t, iters / t, tRef / t, same ? "identical" : "DIFFERENT");
            std::fflush(stdout);
        }
        // Stopped in the middle of a block and resumed, on all threads.
        const bool same = EngineImage(job, threads, dir, true) == ref;
        allSame = allSame && same;
        std::printf("%-36s %-12s %9s %12s %12s %8s %s\n", "", "stop+resume", "-", "-", "-", "-",
                    same ? "identical" : "DIFFERENT");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    std::printf(allSame ? "all images byte-identical to the reference\n"
                        : "SOME IMAGES DIFFER FROM THE REFERENCE\n");
    return allSame ? 0 : 1;
}
