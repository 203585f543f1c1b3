#include "compute/kernel.h"

// The groupings below are part of the results: every image ever computed depends on them, so
// they must not be "simplified" (and the project never builds with -ffast-math).

std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff) {
    const long double c_r = cr;
    const long double c_i = ci;
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double x = 0.0L;
    long double y = 0.0L;
    // Periodicity: a point that comes back exactly to a saved point (Brent's doubling windows)
    // repeats an orbit whose points were all tested inside, so it can never escape. Exact
    // equality only: no count changes. (+0 and -0 compare equal; a zero's sign never changes
    // whether a later point escapes.)
    long double savedX = 0.0L;
    long double savedY = 0.0L;
    std::uint32_t window = 8;
    std::uint32_t untilSave = window;
    std::uint16_t m = n;  // counts down; the result is n - m
    for (;;) {
        const long double yx = y * x;
        const long double ny = (yx + yx) + c_i;
        const long double x2 = x * x;
        const long double y2 = y * y;
        // Strict comparisons: a value of exactly 4 is inside; a NaN compares as inside.
        const bool outside = squareCutoff ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
        const long double nx = x2 - (y2 - c_r);
        if (outside)
            return static_cast<std::uint16_t>(n - m);
        if (--m == 0)
            return n;
        x = nx;
        y = ny;
        if (x == savedX && y == savedY)
            return n;
        if (--untilSave == 0) {
            savedX = x;
            savedY = y;
            window <<= 1;
            untilSave = window;
        }
    }
}

int InMainCardioid(long double x, long double y) {
    const long double q = x * x + y * y;
    long double t = -32.0L * q;
    t = t * q;
    t = t - 0.625;
    t = t + 12.0L * q;
    t = t - 4.0L * x;
    t = t + 1.0L;
    return t > 0.0L ? 1 : 0;
}

int InPeriod2Bulb(long double x, long double y) {
    const long double t = (x + 1.0L) * (x + 1.0L) + y * y - 0.0625;
    return t < 0.0L ? 1 : 0;
}
