/*
 * Iterates z = z² + c from zero in long double, one point per call, testing each value before
 * stepping on.
 */
#include "bench/reference.h"

namespace reference {

std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff) {
    const long double c_r = cr;
    const long double c_i = ci;
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double x = 0.0L;
    long double y = 0.0L;
    std::uint16_t m = n;
    for (;;) {
        const long double yx = y * x;
        const long double ny = (yx + yx) + c_i;
        const long double x2 = x * x;
        const long double y2 = y * y;
        const bool outside = squareCutoff ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
        const long double nx = x2 - (y2 - c_r);
        // This tests the value from before the pass's step: with c = 1 and n = 10 the orbit 0, 1,
        // 2, 5 is outside on the fourth pass and returns 3.
        if (outside)
            return static_cast<std::uint16_t>(n - m);
        if (--m == 0)
            return n;
        x = nx;
        y = ny;
    }
}

}  // namespace reference
