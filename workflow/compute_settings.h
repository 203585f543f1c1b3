// The [Compute] settings of zelto.ini, read by the programs and handed to the engine.
#pragma once

struct ComputeSettings {
    unsigned threads = 1;             // compute threads in all, 1 to 256
    unsigned checkpointSeconds = 60;  // between checkpoints of a running job; 0: none
};

// threads= (0, missing or no number: one per core; at most 256) and checkpoint= (seconds, 60
// when missing, 0 or below: none).
ComputeSettings ReadComputeSettings();
