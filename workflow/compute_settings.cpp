/*
 * Turns two integers of the ini file into unsigned settings, bringing values outside the allowed
 * range back into it.
 */
#include "workflow/compute_settings.h"

#include <algorithm>
#include <thread>

#include "platform/profile.h"

ComputeSettings ReadComputeSettings(ComputeUse use) {
    ComputeSettings s;
    const int threads = platform::GetPrivateProfileInt("Compute", "threads", 0, "zelto.ini");
    // hardware_concurrency() may return 0 when the count is unknown; one thread is the least.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned byDefault = use == ComputeUse::window && cores >= 4 ? cores - 1 : cores;
    s.threads = threads > 0 ? static_cast<unsigned>(std::min(threads, 256)) : byDefault;
    const int seconds = platform::GetPrivateProfileInt("Compute", "checkpoint", 60, "zelto.ini");
    s.checkpointSeconds = seconds < 0 ? 0u : static_cast<unsigned>(seconds);
    return s;
}
