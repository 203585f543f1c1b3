#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "compute/kernel.h"
#include "reference/reference.h"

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

TEST(EscapeCounts, InterleavedOrbitsGiveTheScalarCounts) {
    struct P {
        long double cr, ci;
    };
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    const P first{3, 0}, c63{0.25232L, 0}, c64{0.25226L, 0}, c65{0.2522L, 0}, c312{0.2501L, 0},
        c4965{0.2500004L, 0}, nearLimit{0.25L + 2.4e-9L, 0},
        period3{-0.1225611668766536L, 0.7448617666197442L}, slowInside{-0.7499L, 0.0001L},
        square{1.5L, 1.5L}, c72{0.2518L, 0}, c88{0.25121L, 0}, c120{0.25066L, 0};
    // The fixtures are what their names say.
    EXPECT_EQ(EscapeCount(first.cr, first.ci, 100, 0), 1);
    EXPECT_EQ(EscapeCount(c63.cr, c63.ci, 100, 0), 63);
    EXPECT_EQ(EscapeCount(c64.cr, c64.ci, 100, 0), 64);
    EXPECT_EQ(EscapeCount(c65.cr, c65.ci, 100, 0), 65);
    EXPECT_EQ(EscapeCount(c4965.cr, c4965.ci, 20000, 0), 4965);
    // Leaving at the first pass after the point is saved at 64, 72 and 88 passes.
    EXPECT_EQ(EscapeCount(c72.cr, c72.ci, 100, 0), 72);
    EXPECT_EQ(EscapeCount(c88.cr, c88.ci, 100, 0), 88);
    EXPECT_EQ(EscapeCount(c120.cr, c120.ci, 200, 0), 120);
    EXPECT_GT(EscapeCount(nearLimit.cr, nearLimit.ci, 0, 0), 60000);
    EXPECT_LT(EscapeCount(nearLimit.cr, nearLimit.ci, 0, 0), 65535);
    EXPECT_EQ(EscapeCount(square.cr, square.ci, 100, 0), 1);
    EXPECT_EQ(EscapeCount(square.cr, square.ci, 100, 1), 2);

    struct Case {
        const char* what;
        std::vector<std::uint16_t> limits;
        std::vector<P> points;
    } cases[] = {
        {"no point and one point", {100}, {}},
        {"one point", {100}, {c65}},
        {"escape at the first pass, a refill every pass",
         {1, 2, 500},
         {first, first, {-3, 0}, {0, 3}, first}},
        {"63, 64, 65 around the plain passes, limits at and past them",
         {63, 64, 65, 66, 1000},
         {c63, c64, c65, c64, c63, c65}},
        {"inside points stopped by periodicity, and limits around the first passes alone",
         {8, 9, 5000},
         {period3, {0, 0}, {-1, 0}, slowInside, c63}},
        {"the largest limits", {65535, 0}, {nearLimit, period3, {-2, 0}, nearLimit, c4965}},
        {"square cutoff", {2, 100}, {square, c64, square, {1.9L, -1.9L}, {-2, 2}}},
        {"unequal lengths: refills while the other orbit is mid-orbit",
         {20000},
         {c4965, first, c63, c65, first, c312, period3, first, c64, c4965, first, first, c312}},
        {"an orbit leaving at the first pass after a save, beside one that goes on",
         {20000},
         {c72, c4965, c88, c312, c4965, c120, c72, c4965}},
        {"one row: the same ci, mixed lengths",
         {3000},
         {{-0.75L, 0.1L}, {0.3L, 0.1L}, {-0.7L, 0.1L}, {-0.1L, 0.1L}, {0.26L, 0.1L}, {0.2L, 0.1L}}},
        {"NaN and infinity", {50}, {{nan, 0}, {inf, 0}, {0, nan}, c63}},
    };
    for (const auto& c : cases) {
        std::vector<long double> cr, ci;
        for (const P& p : c.points) {
            cr.push_back(p.cr);
            ci.push_back(p.ci);
        }
        for (std::uint16_t limit : c.limits) {
            for (std::uint16_t mode : {0, 1}) {
                for (auto* kernel : {EscapeCounts, EscapeCountsPortable}) {
                    std::vector<std::uint16_t> counts(c.points.size() + 1, 12345);
                    kernel(cr.data(), ci.data(), c.points.size(), limit, mode, counts.data());
                    const char* which = kernel == EscapeCounts ? "" : " (portable)";
                    for (std::size_t k = 0; k < c.points.size(); ++k) {
                        EXPECT_EQ(counts[k], EscapeCount(cr[k], ci[k], limit, mode))
                            << c.what << which << ": point " << k << ", limit " << limit
                            << ", mode " << mode;
                    }
                    EXPECT_EQ(counts.back(), 12345) << c.what << ": wrote past the last point";
                }
            }
        }
    }
}

TEST(EscapeCounts, BlocksWithoutBailoutTestsGiveThePlainLoopsCounts) {
    // The kernel tests the bailout only at the ends of blocks of passes and redoes a block pass
    // by pass when its end is not safely inside. Points that make that hard, against the plain
    // loop, in both bailout modes, on one row (the assembly loop) and on alternating rows.
    struct P {
        long double cr, ci;
    };
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double big = std::numeric_limits<long double>::max();
    // On the real axis right of the cusp the count falls steadily with x: a sweep leaves at
    // every pass of a block, the block's first and last included.
    std::vector<P> sweep;
    for (int i = 0; i < 400; ++i)
        sweep.push_back({0.2502L + 0.0009L * i, 0});
    std::set<int> phases;
    for (const P& p : sweep)
        phases.insert(reference::EscapeCount(p.cr, p.ci, 1000, 0) % 16);
    ASSERT_EQ(phases.size(), 16u) << "the sweep must leave at every phase";
    // Inside, yet often near |z| = 2 (the real axis down to -2), or at |z| = 2 exactly; and just
    // outside -2, where an orbit creeps away from |z| = 2 for a long time.
    const std::vector<P> nearCircle = {{-1.999L, 0},
                                       {-1.9999999L, 0},
                                       {-2, 0},
                                       {-1.75L, 0},
                                       {-2.0L - std::ldexp(1.0L, -60), 0},
                                       {-2.0L - std::ldexp(1.0L, -40), 0},
                                       {-1.9L, 0.01L},
                                       {1.9L, -1.9L},
                                       {-0.1225611668766536L, 0.7448617666197442L},
                                       {0.3L, 0}};
    // Orbits that overflow to infinity and NaN within a block, and NaN or infinite points.
    const std::vector<P> extreme = {{1e2000L, 0}, {-1e3000L, 0}, {1e4000L, 1e4000L}, {big, 0},
                                    {-big, -big}, {0, 1e4931L},  {2.0000001L, 0},    {nan, 0},
                                    {0, nan},     {inf, 0},      {-inf, 0},          {0, inf},
                                    {nan, inf},   {0.26L, 0}};
    // Three orbits run side by side while three are left: long and short orbits mixed, so that
    // lanes end while the others go on, in every order, and the last ones run in fewer lanes.
    const std::vector<P> lanes = {
        {0.2500004L, 0}, {3, 0},       {0.2501L, 0},
        {-1.999L, 0},    {0.2502L, 0}, {0.2500004L, 0},
        {0.2518L, 0},    {0.26L, 0},   {-0.1225611668766536L, 0.7448617666197442L},
        {inf, 0},        {0.2501L, 0}, {nan, 0},
        {0.2500004L, 0}, {1e4000L, 0}};
    struct Case {
        const char* what;
        std::vector<P> points;
    } cases[] = {{"escapes at every phase of a block", sweep},
                 {"orbits near the circle", nearCircle},
                 {"huge, infinite and NaN points", extreme},
                 {"lanes ending while others go on", lanes}};
    for (const auto& whole : cases) {
        // Every case whole, and its first one, two, three and four points: fewer points than lanes.
        for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                              whole.points.size()}) {
            const Case c{whole.what,
                         std::vector<P>(whole.points.begin(), whole.points.begin() + n)};
            for (bool alternate : {false, true}) {
                std::vector<long double> cr, ci;
                for (std::size_t k = 0; k < c.points.size(); ++k) {
                    cr.push_back(c.points[k].cr);
                    // -0 is another row to the kernel, with the same counts.
                    ci.push_back(alternate && k % 2 && c.points[k].ci == 0 ? -0.0L
                                                                           : c.points[k].ci);
                }
                for (std::uint16_t limit : {1, 15, 16, 17, 63, 64, 65, 100, 1000, 20000}) {
                    for (std::uint16_t mode : {0, 1}) {
                        for (auto* kernel : {EscapeCounts, EscapeCountsPortable}) {
                            std::vector<std::uint16_t> counts(cr.size());
                            kernel(cr.data(), ci.data(), cr.size(), limit, mode, counts.data());
                            for (std::size_t k = 0; k < cr.size(); ++k) {
                                EXPECT_EQ(counts[k],
                                          reference::EscapeCount(cr[k], ci[k], limit, mode))
                                    << c.what << (kernel == EscapeCounts ? "" : " (portable)")
                                    << ": point " << k << " (" << double(cr[k]) << ", "
                                    << double(ci[k]) << "), limit " << limit << ", mode " << mode
                                    << (alternate ? ", alternating rows" : "") << ", " << n
                                    << " points";
                            }
                        }
                    }
                }
            }
        }
    }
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
