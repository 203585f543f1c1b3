// zelto-render: computes the images of description files without a window, with the same set-up
// steps as the window's Compute Description, so the files are byte for byte the window's.
#pragma once

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/render_options.h"
#include "workflow/program_settings.h"

class CComputation;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file could not be computed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // stopped by SIGINT or SIGTERM

// Called before each step of a running job with the stop flag (may be null); it may compute
// pixels itself or wait. A caller that embeds the renderer uses it to hold a job at a known point.
using RenderStepHook = std::function<void(CComputation&, const std::atomic<bool>* stop)>;

struct RenderEnv {
    std::ostream& err;      // progress and failures
    bool terminal = false;  // err is a terminal: a progress bar instead of plain lines
    // Set from a signal handler: the running image stops as closing the window stops it.
    const std::atomic<bool>* stop = nullptr;
    RenderStepHook beforeStep;
};

// Runs the whole command with the settings the program read, and returns its exit status.
int RunRender(const RenderOptions& options, RenderEnv& env, const ProgramSettings& settings);

// The program: parses the arguments (without the program name), catches SIGINT and SIGTERM as
// a stop, and runs on stderr. Returns the exit status.
int RenderMain(const std::vector<std::string>& args, RenderStepHook beforeStep = {});
