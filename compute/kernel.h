// The escape-time kernel and the two closed-form tests for the largest components of the set.
#pragma once

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Zelto computes in 80-bit extended precision: long double must have a 64-bit "
              "significand (x87 extended format, as GCC and Clang give it on x86-64).");

// Iterations of z <- z^2 + c from z = 0 until z leaves the bailout region (circle |z|^2 > 4, or
// with squareCutoff the square |x| > 2 or |y| > 2), as 1..n; n when no z_1..z_{n-1} escapes.
// Callers pass n >= 1 (a limit of 0 wraps the 16-bit counter and runs 65536 passes).
std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff);

// 1 when (x, y) lies strictly inside the main cardioid, else 0.
int InMainCardioid(long double x, long double y);
// 1 when (x, y) lies strictly inside the disc of radius 1/4 about -1, else 0.
int InPeriod2Bulb(long double x, long double y);
