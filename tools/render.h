// zelto-render: computes the images of description files without a window, with the same set-up
// steps as the window's Compute Description, so the files are byte for byte the window's.
#pragma once

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file could not be computed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // stopped by SIGINT or SIGTERM

struct RenderOptions {
    std::string imageDir;  // host directory; empty: the configured image directory
    bool bmp8 = false;
    bool bmp24 = false;
    bool resume = false;
    bool quiet = false;
    unsigned threads = 0;                // compute threads; 0: [Compute] threads= or one per core
    std::optional<unsigned> checkpoint;  // seconds between checkpoints; none: [Compute] checkpoint=
    std::vector<std::string> files;      // host paths of description files, in order
    // For tests: hold the first job that reaches this row until a stop is requested, so that a
    // signal can be sent at a known point of the computation. With checkpoints on, a checkpoint
    // is saved there first.
    std::optional<unsigned> pauseAtRow;
};

struct ParsedArgs {
    enum class Action { kRun, kHelp, kVersion, kUsageError };
    Action action = Action::kRun;
    RenderOptions options;
    std::string error;  // kUsageError: what was wrong
};

// Arguments without the program name.
ParsedArgs ParseRenderArgs(const std::vector<std::string>& args);
std::string RenderUsage();
std::string RenderVersion();

struct RenderEnv {
    std::ostream& err;      // progress and failures
    bool terminal = false;  // err is a terminal: a progress bar instead of plain lines
    // Set from a signal handler: the running image stops as closing the window stops it.
    const std::atomic<bool>* stop = nullptr;
};

// Runs the whole command and returns its exit status.
int RunRender(const RenderOptions& options, RenderEnv& env);
