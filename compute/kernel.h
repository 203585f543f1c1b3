// The escape-time kernel and the two closed-form tests for the largest components of the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Zelto computes in 80-bit extended precision: long double must have a 64-bit "
              "significand (x87 extended format, as GCC and Clang give it on x86-64).");

// Iterations of z <- z^2 + c from z = 0 until z leaves the bailout region (circle |z|^2 > 4, or
// with squareCutoff the square |x| > 2 or |y| > 2), as 1..n; n when no z_1..z_{n-1} escapes.
// Callers pass n >= 1 (a limit of 0 wraps the 16-bit counter and runs 65536 passes).
std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff);

// EscapeCount of n points (cr[k], ci[k]) into counts[k], three orbits at a time: each keeps its
// own count, escape test and periodicity detection, and an orbit that ends hands its place to the
// next point at once. Every count is EscapeCount's, bit for bit; the orbits only hide each
// other's arithmetic latency.
void EscapeCounts(const long double* cr, const long double* ci, std::size_t n, std::uint16_t limit,
                  std::uint16_t squareCutoff, std::uint16_t* counts);

// Passes EscapeCounts has made on all threads since the program started (an escaping point's
// pass that finds it outside included), for the benchmarks.
std::uint64_t InterleavedPasses();

// EscapeCounts without the x87 assembly loop that builds which take it use (the same counts).
void EscapeCountsPortable(const long double* cr, const long double* ci, std::size_t n,
                          std::uint16_t limit, std::uint16_t squareCutoff, std::uint16_t* counts);

// The counts of n pixels of one row, points (cr[k], ci), as the job counts a pixel: the limit
// inside the main cardioid or the period-2 disc, otherwise EscapeCount. n <= kRowPixelsMax.
constexpr std::size_t kRowPixelsMax = 64;
void RowCounts(const long double* cr, const long double& ci, std::size_t n, std::uint16_t limit,
               std::uint16_t squareCutoff, std::uint16_t* counts);

// The count of one pixel as the job counts it: the limit inside the main cardioid or the
// period-2 disc, otherwise EscapeCount.
std::uint16_t PixelCount(long double cx, long double cy, std::uint16_t limit,
                         std::uint16_t squareCutoff);

// Whether two points' values agree to the last of their 80 bits (padding aside).
inline bool SameBits(const long double& a, const long double& b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// 1 when (x, y) lies strictly inside the main cardioid, else 0.
int InMainCardioid(long double x, long double y);
// 1 when (x, y) lies strictly inside the disc of radius 1/4 about -1, else 0.
int InPeriod2Bulb(long double x, long double y);
