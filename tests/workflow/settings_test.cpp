// The [Compute] settings as the programs read them from zelto.ini.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/temp_dir.h"
#include "workflow/compute_settings.h"

TEST(ComputeSettings, ThreadsAndCheckpointFromTheProfile) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // By default the window leaves its own thread a core where it has four or more.
    const unsigned window = cores >= 4 ? cores - 1 : cores;
    struct Case {
        const char* ini;  // the [Compute] lines; nullptr: no zelto.ini
        unsigned threads, windowThreads;
        unsigned checkpoint;
    } cases[] = {
        {nullptr, cores, window, 60},
        {"threads=4\ncheckpoint=5\n", 4, 4, 5},
        {"threads=1000\n", 256, 256, 60},
        {"threads=0\ncheckpoint=0\n", cores, window, 0},
        {"threads=junk\ncheckpoint=-5\n", cores, window, 0},
    };
    for (const Case& c : cases) {
        testing_support::TempDir tmp;
        if (c.ini)
            std::ofstream(tmp.Path() / "config" / "zelto" / "zelto.ini") << "[Compute]\n" << c.ini;
        const ComputeSettings s = ReadComputeSettings();
        EXPECT_EQ(s.threads, c.threads) << (c.ini ? c.ini : "no zelto.ini");
        EXPECT_EQ(s.checkpointSeconds, c.checkpoint) << (c.ini ? c.ini : "no zelto.ini");
        EXPECT_EQ(ReadComputeSettings(ComputeUse::window).threads, c.windowThreads)
            << (c.ini ? c.ini : "no zelto.ini");
    }
}
