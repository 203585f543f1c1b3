#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compute/kernel.h"

TEST(EscapeCount, EdgeCasesInBothBailoutModes) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        long double cr, ci;
        std::uint16_t n;
        std::uint16_t circle, square;
        const char* what;
    } cases[] = {
        {0, 0, 1, 1, 1, "c = 0, n = 1"},
        {0, 0, 2, 2, 2, "c = 0 never escapes"},
        {0, 0, 65535, 65535, 65535, "c = 0 at the deepest limit"},
        {3, 0, 1, 1, 1, "with n = 1 the result is always 1"},
        {3, 0, 2, 1, 1, "z1 = 3 is outside in both modes"},
        {3, 0, 500, 1, 1, "z1 = 3 is outside in both modes"},
        {-2, 0, 1000, 1000, 1000, "|z| = 2 exactly is inside: strict comparison"},
        {1.5L, 1.5L, 2, 1, 2, "circle escapes at z1; square only at z2 = z_n"},
        {1.5L, 1.5L, 100, 1, 2, "square: z1 has x2 = y2 = 2.25 <= 4"},
        {0.5L, 0, 100, 5, 5, "z5 is the first outside"},
        {0.5L, 0, 5, 5, 5, "first outside is z_n: the same as never escaping"},
        {0.5L, 0, 4, 4, 4, "stops at the limit"},
        {nan, 0, 50, 50, 50, "a comparison with a NaN counts as inside"},
        {inf, 0, 50, 1, 1, "an infinite value compares as outside"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeCount(c.cr, c.ci, c.n, 0), c.circle) << c.what;
        EXPECT_EQ(EscapeCount(c.cr, c.ci, c.n, 1), c.square) << c.what;
        EXPECT_EQ(EscapeCount(c.cr, c.ci, c.n, 7), c.square) << "any nonzero flag is square";
    }
}

TEST(EscapeCount, KeepsExtendedPrecisionThroughTheLoop) {
    // c = -2 + e with e below double's resolution at 2: the orbit leaves |z| = 2 only if
    // nothing is rounded to double on the way.
    const long double e = std::ldexp(1.0L, -60);
    const long double cr = -2.0L - e;
    ASSERT_EQ(static_cast<double>(cr), -2.0);
    const std::uint16_t count = EscapeCount(cr, 0.0L, 60000, 0);
    EXPECT_LT(count, 60000) << "in double precision this point would never escape";
    EXPECT_EQ(EscapeCount(-2.0L, 0.0L, 60000, 0), 60000);
}

TEST(ClosedFormTests, CardioidAndDiscBoundaries) {
    struct Case {
        long double x, y;
        int cardioid, disc;
    } cases[] = {
        {0, 0, 1, 0},        {0.25L, 0, 0, 0},  {-0.75L, 0, 0, 0},   {0.2499L, 0, 1, 0},
        {-0.7499L, 0, 1, 0}, {-1, 0, 0, 1},     {-1.25L, 0, 0, 0},   {-1.2499L, 0, 0, 1},
        {-0.7501L, 0, 0, 1}, {-1, 0.25L, 0, 0}, {-1, 0.2499L, 0, 1}, {0.3L, 0, 0, 0},
        {-0.1L, 0.6L, 1, 0}, {2, 2, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InMainCardioid(c.x, c.y), c.cardioid) << double(c.x) << "," << double(c.y);
        EXPECT_EQ(InPeriod2Bulb(c.x, c.y), c.disc) << double(c.x) << "," << double(c.y);
    }
}
