// The plain direct computation deep images are checked and measured against: every pixel's point
// formed from the texts in MPFR, then z <- z^2 + c iterated from 0 in MPFR, nothing skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

struct DeepGrid {
    std::string minX, minY, maxX, maxY;
    unsigned width = 0, height = 0;
    std::uint16_t limit = 0;
    bool squareCutoff = false;
    unsigned bits = 0;  // the precision of the points and the iteration
};

// The count of pixel (column, row): the first k in 1 .. limit-1 at which z_k leaves the bailout
// region (|z|^2 > 4, or |x| > 2 or |y| > 2), else the limit.
std::uint16_t DeepCount(const DeepGrid& grid, unsigned column, unsigned row);

// All counts, row by row.
std::vector<std::uint16_t> DeepCounts(const DeepGrid& grid);

}  // namespace reference
