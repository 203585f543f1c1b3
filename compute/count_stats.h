// The statistics the job keeps of its counts, taken over a run of counts at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct CountStats {
    std::uint16_t lo = 0xFFFF;  // smallest count seen
    std::uint16_t hi = 0;       // largest count seen
    std::uint64_t total = 0;    // sum of the counts
};

// Takes counts[0 .. n-1] into stats: what adding them one at a time gives.
void AddCountStats(const std::uint16_t* counts, std::size_t n, CountStats& stats);
