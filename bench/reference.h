// The plain one-pixel-at-a-time computation, kept as the reference the engine is measured and
// checked against: the kernel without periodicity detection and the job loop without workers.
#pragma once

#include <cstdint>

namespace reference {

// The kernel as it was before periodicity detection.
std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff);

}  // namespace reference
