// The process around the batch: arguments, signals, streams.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>

#include "tools/render.h"

namespace {

// It sits at namespace scope because a signal handler receives only the signal number. The handler
// just stores into it, and the running job sees it through env.stop.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set in a signal handler");

extern "C" void OnStopSignal(int) {
    g_stop.store(true);
}

void CatchStopSignals() {
    // The empty braces zero sa_flags, so without SA_RESTART a signal can end a blocking system
    // call early with EINTR. Without SA_RESETHAND the handler stays installed after the first
    // signal.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int RenderMain(const std::vector<std::string>& args, RenderStepHook beforeStep) {
    const ParsedArgs parsed = ParseRenderArgs(args);
    switch (parsed.action) {
        case ParsedArgs::Action::kHelp:
            std::cout << RenderUsage();
            return kExitOk;
        case ParsedArgs::Action::kVersion:
            std::cout << RenderVersion();
            return kExitOk;
        case ParsedArgs::Action::kUsageError:
            std::cerr << "zelto-render: " << parsed.error << "\n"
                      << "Try 'zelto-render --help'.\n";
            return kExitUsage;
        case ParsedArgs::Action::kRun:
            break;
    }
    // Help, version and usage errors have returned by now, so they keep the default signal action.
    // From here on a signal no longer kills the process, it only sets the flag.
    CatchStopSignals();
    RenderEnv env{std::cerr, isatty(STDERR_FILENO) == 1, &g_stop, std::move(beforeStep)};
    // zelto.ini is read here, once, and handed down.
    return RunRender(parsed.options, env, ReadProgramSettings(ComputeUse::batch));
}
