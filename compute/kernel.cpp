#include "compute/kernel.h"

#include <algorithm>

// The groupings below are part of the results: every image ever computed depends on them, so
// they must not be "simplified" (and the project never builds with -ffast-math).

namespace {

// Tests up to `count` points of the orbit, starting with the current one (x, y), and returns how
// many of them were inside before the first one outside: `count` when none escaped, and then
// (x, y) is the next point. With detection on, a point that comes back exactly to a saved point
// (Brent's doubling windows) repeats an orbit whose points were all tested inside, so it can
// never escape: `periodic` is set. Exact equality only, so no count changes (+0 and -0 compare
// equal; a zero's sign never changes whether a later point escapes).
template <bool kDetect>
inline std::uint32_t Passes(long double& x, long double& y, const long double cr,
                            const long double ci, std::uint16_t squareCutoff, std::uint32_t count,
                            bool& periodic) {
    const long double two = 1.0L + 1.0L;
    const long double four = two + two;
    long double savedX = x;
    long double savedY = y;
    std::uint32_t window = 8;
    std::uint32_t untilSave = window;
    std::uint32_t left = count;  // counts down: one decrement and one branch a pass
    for (;;) {
        const long double yx = y * x;
        const long double ny = (yx + yx) + ci;
        const long double x2 = x * x;
        const long double y2 = y * y;
        // Strict comparisons: a value of exactly 4 is inside; a NaN compares as inside.
        const bool outside = squareCutoff ? ((x2 > four) | (y2 > four)) : ((y2 + x2) > four);
        const long double nx = x2 - (y2 - cr);
        if (outside)
            return count - left;
        x = nx;
        y = ny;
        if (--left == 0)
            return count;
        if constexpr (kDetect) {
            if (__builtin_expect(x == savedX, 0) && y == savedY) {
                periodic = true;
                return count;
            }
            if (--untilSave == 0) {
                savedX = x;
                savedY = y;
                window <<= 1;
                untilSave = window;
            }
        }
    }
}

// Most escaping points leave within this many passes; they never pay for the detection.
constexpr std::uint32_t kPlainPasses = 64;

}  // namespace

std::uint16_t EscapeCount(const long double& cr, const long double& ci, std::uint16_t n,
                          std::uint16_t squareCutoff) {
    const long double c_r = cr;  // read once: the loops work on copies
    const long double c_i = ci;
    long double x = 0.0L;
    long double y = 0.0L;
    bool periodic = false;
    // Points z_0 .. z_{n-1} are tested; the first one outside gives its index, none gives n. A
    // 16-bit limit of 0 wraps to 65536 passes, as the 16-bit counter does.
    const std::uint32_t total = n == 0 ? 65536u : n;
    const std::uint32_t plain = std::min(total, kPlainPasses);
    const std::uint32_t first = Passes<false>(x, y, c_r, c_i, squareCutoff, plain, periodic);
    if (first < plain)
        return static_cast<std::uint16_t>(first);
    if (plain == total)
        return n;
    const std::uint32_t rest = Passes<true>(x, y, c_r, c_i, squareCutoff, total - plain, periodic);
    if (periodic || rest == total - plain)
        return n;
    return static_cast<std::uint16_t>(plain + rest);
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
