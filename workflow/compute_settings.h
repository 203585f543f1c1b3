// The [Compute] settings of zelto.ini, read by the programs and handed to the engine.
#pragma once

struct ComputeSettings {
    unsigned threads = 1;             // compute threads in all, 1 to 256
    unsigned checkpointSeconds = 60;  // between checkpoints of a running job; 0: none
};

// Who computes with the settings. The window's own thread takes every count and answers the
// user: by default it keeps a core of its own where there are four or more, since a worker on
// every core delays it by a scheduler's time slice (milliseconds) whenever it waits for one.
enum class ComputeUse { batch, window };

// threads= (0, missing or no number: one per core, in the window one fewer from four cores on;
// at most 256) and checkpoint= (seconds, 60 when missing, 0 or below: none).
ComputeSettings ReadComputeSettings(ComputeUse use = ComputeUse::batch);
