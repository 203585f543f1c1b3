#include "workflow/compute_settings.h"

#include <algorithm>
#include <thread>

#include "platform/profile.h"

ComputeSettings ReadComputeSettings() {
    ComputeSettings s;
    const int threads = platform::GetPrivateProfileInt("Compute", "threads", 0, "zelto.ini");
    s.threads = threads > 0 ? static_cast<unsigned>(std::min(threads, 256))
                            : std::max(1u, std::thread::hardware_concurrency());
    const int seconds = platform::GetPrivateProfileInt("Compute", "checkpoint", 60, "zelto.ini");
    s.checkpointSeconds = seconds < 0 ? 0u : static_cast<unsigned>(seconds);
    return s;
}
