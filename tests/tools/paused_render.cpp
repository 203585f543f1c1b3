// zelto-render with one more first argument, --pause-at-row N: the first job that reaches row N
// is held there until a stop is requested, so that a test can send a signal at a known point of
// the computation. With checkpoints on, a checkpoint is saved there first. With --until FILE
// after N, the job goes on once FILE exists instead (for a test to change the files meanwhile).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "compute/job.h"
#include "tools/render.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    unsigned row = 0;
    char extra = 0;
    if (args.size() < 2 || args[0] != "--pause-at-row" ||
        std::sscanf(args[1].c_str(), "%u%c", &row, &extra) != 1) {
        std::cerr << "usage: paused_render --pause-at-row N ZELTO-RENDER-ARGS...\n";
        return 2;
    }
    args.erase(args.begin(), args.begin() + 2);
    std::string until;
    if (args.size() >= 2 && args[0] == "--until") {
        until = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    bool paused = false;
    return RenderMain(args, [&](CComputation& comp, const std::atomic<bool>* stop) {
        auto stopping = [stop] { return stop && stop->load(); };
        const ComputeJob& j = comp.Job();
        if (paused || j.row >= row)
            return;
        // Pixel by pixel, so that the job stops at the first pixel of that row.
        while (j.active && j.row < row && !stopping())
            comp.ComputeNextPixel();
        if (!j.active || j.row != row)
            return;
        paused = true;
        if (comp.CheckpointsOn() && comp.Checkpoint().contextWritten)
            std::cerr << "zelto-render: checkpoint at row " << row << '\n' << std::flush;
        std::cerr << "zelto-render: paused at row " << row << '\n' << std::flush;
        // The renderer stops the job on its next step.
        while (!stopping() && (until.empty() || !std::filesystem::exists(until)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}
