// The plain one-pixel-at-a-time computation, kept as the reference the engine is checked and
// measured against: the kernel without periodicity detection and the job loop without workers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compute/job.h"

namespace reference {

// The kernel as it was before periodicity detection and interleaved orbits.
std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff);

// The image file of `job` (with its start values) as the one-pixel loop writes it: the header,
// 8-row blocks, the last short block, the final header. Written to the DOS path `dosPath`, whose
// bytes are returned; empty when it cannot be written.
std::vector<unsigned char> Image(ComputeJob job, const std::string& dosPath);

}  // namespace reference
