/*
 * Checks the conversion between RGB and hue, intensity and saturation in both directions, first
 * against known colours and then by sending a grid of colours there and back. Hue is a fraction of
 * a full turn, with red at 0, green at 1/3 and blue at 2/3. Further tests cover hues close to
 * those where components are equal, hues outside 0 to 1, and results that have to be clamped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "color/color_convert.h"

namespace {

// One colour in both forms, so a row can be read in either direction. Intensity is the mean of the
// components, as in yellow's 2/3.
struct HisCase {
    const char* name;
    double r, g, b;
    double hue, intensity, saturation;
};

TEST(RgbToHis, KnownColours) {
    const HisCase cases[] = {
        {"red", 1, 0, 0, 0.0, 1.0 / 3, 1},
        {"green", 0, 1, 0, 1.0 / 3, 1.0 / 3, 1},
        {"blue", 0, 0, 1, 2.0 / 3, 1.0 / 3, 1},
        {"yellow", 1, 1, 0, 1.0 / 6, 2.0 / 3, 1},
        {"cyan", 0, 1, 1, 0.5, 2.0 / 3, 1},
        {"magenta", 1, 0, 1, 5.0 / 6, 2.0 / 3, 1},
        {"black", 0, 0, 0, 0, 0, 0},
        {"grey", 0.5, 0.5, 0.5, 0, 0.5, 0},
        {"near black", 0.0001, 0.0001, 0.00005, 0, 0.0000833333, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ColorPoint his = RgbToHis(tc.r, tc.g, tc.b);
        EXPECT_NEAR(his.hue(), tc.hue, 1e-12);
        // Looser than the other two because the near-black intensity, 0.00025 / 3, is written with
        // rounded digits.
        EXPECT_NEAR(his.intensity(), tc.intensity, 1e-9);
        EXPECT_NEAR(his.saturation(), tc.saturation, 1e-12);
    }
}

TEST(HisToRgb, PrimariesGreyAndBlackComeBack) {
    const HisCase cases[] = {
        {"red", 1, 0, 0, 0.0, 1.0 / 3, 1},      {"green", 0, 1, 0, 1.0 / 3, 1.0 / 3, 1},
        {"blue", 0, 0, 1, 2.0 / 3, 1.0 / 3, 1}, {"magenta", 1, 0, 1, 5.0 / 6, 2.0 / 3, 1},
        {"cyan", 0, 1, 1, 0.5, 2.0 / 3, 1},     {"black", 0, 0, 0, 0, 0, 0},
        {"grey", 0.25, 0.25, 0.25, 0, 0.25, 0}, {"red, full turn", 1, 0, 0, 1.0, 1.0 / 3, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const ColorPoint rgb = HisToRgb(tc.hue, tc.intensity, tc.saturation);
        EXPECT_NEAR(rgb.red(), tc.r, 1e-9);
        EXPECT_NEAR(rgb.green(), tc.g, 1e-9);
        EXPECT_NEAR(rgb.blue(), tc.b, 1e-9);
    }
}

// True within 0.0001 of a hue where HisToRgb returns two equal components, as the boundary test
// below shows.
bool NearSectorHue(double h) {
    for (double s : {0.0, 0.3333333333333333, 0.5, 0.6666666666666666, 1.0})
        if (std::fabs(h - s) < 0.0001)
            return true;
    return false;
}

TEST(HisToRgb, RoundTripReturnsTheColour) {
    const int steps = 17;
    for (int ri = 0; ri < steps; ++ri)
        for (int gi = 0; gi < steps; ++gi)
            for (int bi = 0; bi < steps; ++bi) {
                // Sixteenths are exact in binary, so the inputs carry no rounding error of their
                // own.
                const double r = ri / 16.0, g = gi / 16.0, b = bi / 16.0;
                const ColorPoint his = RgbToHis(r, g, b);
                const ColorPoint back = HisToRgb(his);
                // Near those hues the result is snapped to equal components, which costs accuracy.
                const double tol = NearSectorHue(his.hue()) ? 1e-3 : 1e-9;
                ASSERT_NEAR(back.red(), r, tol) << r << " " << g << " " << b;
                ASSERT_NEAR(back.green(), g, tol) << r << " " << g << " " << b;
                ASSERT_NEAR(back.blue(), b, tol) << r << " " << g << " " << b;
            }
}

TEST(HisToRgb, HuesNearTheSectorBoundariesTakeTheExactCase) {
    struct Case {
        double hue;
        int high;  // the component above the two equal others
    };
    const Case cases[] = {{0.00009, 0}, {0.99995, 0}, {0.33328, 1}, {0.33339, 1},
                          {0.66662, 2}, {0.66674, 2}, {-0.00005, 0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.hue);
        const ColorPoint p = HisToRgb(tc.hue, 0.4, 0.5);
        const int lo1 = (tc.high + 1) % 3, lo2 = (tc.high + 2) % 3;
        // Exact equality on purpose: the general formula would leave a small difference at these
        // hues.
        EXPECT_EQ(p.c[lo1], p.c[lo2]);
        // With intensity 0.4 and saturation 0.5 the high component is 0.4 * (1 + 2 * 0.5) = 0.8
        // and the others are 0.2, which keeps the mean at 0.4.
        EXPECT_DOUBLE_EQ(p.c[tc.high], 0.4 * 2.0);
    }
    // Cyan's pair: green and blue equal, red below them.
    const ColorPoint cyan = HisToRgb(0.49995, 0.4, 0.5);
    EXPECT_EQ(cyan.green(), cyan.blue());
    EXPECT_LT(cyan.red(), cyan.green());
}

TEST(HisToRgb, ClampsAndWrapsHue) {
    // At full saturation blue is 0, so red and green would have to sum to 2.7; red passes 1 and is
    // cut off.
    const ColorPoint bright = HisToRgb(0.1, 0.9, 1.0);
    EXPECT_EQ(bright.red(), 1.0);
    EXPECT_EQ(bright.blue(), 0.0);
    const ColorPoint a = HisToRgb(1.25, 0.4, 0.5);
    const ColorPoint b = HisToRgb(0.25, 0.4, 0.5);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(a.c[k], b.c[k]);
}

TEST(ClampUnit, BoundsEveryComponent) {
    // One component below the range, one inside it and one above.
    ColorPoint p{{-0.5, 0.25, 3.0}};
    ClampUnit(p);
    EXPECT_EQ(p.c[0], 0.0);
    EXPECT_EQ(p.c[1], 0.25);
    EXPECT_EQ(p.c[2], 1.0);
}

}  // namespace
