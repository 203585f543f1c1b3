/*
 * Converts colours between RGB and HIS by treating hue as an angle around the grey axis. RgbToHis
 * finds that angle with an arctangent; HisToRgb undoes it with a separate formula for each third
 * of the circle, then passes the result through ClampUnit. Both handle the angles where a quotient
 * or tangent breaks down as cases of their own, within kTolerance.
 */
#include "color/color_convert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kHalf = 0.5;
constexpr double kThree = 3.0;
constexpr double kOne = 1.0;
constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 0.0001;

}  // namespace

ColorPoint RgbToHis(double red, double green, double blue) {
    const double intensity = (red + green + blue) * kOneThird;
    // Black has no hue, and the saturation below divides by the intensity.
    if (std::fabs(intensity) < kTolerance)
        return ColorPoint{{0.0, intensity, 0.0}};
    const double saturation = kOne - std::min({red, green, blue}) / intensity;
    double angle;
    // With green equal to blue the quotient below would divide by zero. The hue is then red's, 0,
    // or the opposite one, half a turn; greys get 0.
    if (std::fabs(green - blue) < kTolerance) {
        angle = 2.0 * red - green - blue >= 0.0 ? 0.0 : kPi;
    } else {
        // The arctangent covers only half a turn, so hues with more blue than green get the other
        // half added. Pure green gives 90 + 30 = 120 degrees, a third of a turn; pure blue gives
        // 90 - 30 + 180 = 240.
        angle = kPi / 2.0 -
                std::atan((2.0 * red - green - blue) / (std::sqrt(kThree) * (green - blue)));
        if (green < blue)
            angle += kPi;
        angle = std::fmod(angle + 2.0 * kPi, 2.0 * kPi);
    }
    return ColorPoint{{angle / (2.0 * kPi), intensity, saturation}};
}

ColorPoint HisToRgb(double h, double i, double s) {
    // A hue is in turns; one outside 0..1 names the same colour as its remainder.
    if (h < -kTolerance || h > kOne + kTolerance)
        h -= std::floor(h);
    ColorPoint rgb{{i, i, i}};
    double& r = rgb.red();
    double& g = rgb.green();
    double& b = rgb.blue();
    if (std::fabs(h) < kTolerance || std::fabs(kOne - h) < kTolerance) {
        r = i * (kOne + 2.0 * s);
        g = b = i * (kOne - s);
    } else if (std::fabs(h - kOneThird) < kTolerance) {
        g = i * (kOne + 2.0 * s);
        r = b = i * (kOne - s);
    } else if (std::fabs(h - kHalf) < kTolerance) {
        // The tangent is zero at half a turn and q would grow without bound; these are the values
        // the sector formulas approach there.
        r = i * (kOne - s);
        g = b = i * (kOne + s / 2.0);
    } else if (std::fabs(h - kTwoThirds) < kTolerance) {
        b = i * (kOne + 2.0 * s);
        r = g = i * (kOne - s);
    } else {
        // One tangent serves all three sectors; the exact cases above keep it finite and
        // non-zero, so no denominator below vanishes inside its sector.
        const double q = std::sqrt(kThree) / std::tan(2.0 * kPi * h);
        if (h > 0.0 && h < kOneThird) {
            // For h = 1/6, i = 0.5 and s = 1, q is 1, so red and green are 0.75 and blue is 0: the
            // mean is still 0.5.
            r = i * (kOne + 2.0 * s * q / (kThree + q));
            g = i * (kOne + s * (kThree - q) / (kThree + q));
            b = i * (kOne - s);
        } else if (h > kOneThird && h < kTwoThirds) {
            r = i * (kOne - s);
            g = i * (kOne - s * (kThree - q) / (2.0 * q));
            b = i * (kOne + s * (kThree + q) / (2.0 * q));
        } else if (h > kTwoThirds && h < kOne) {
            r = i * (kOne - 2.0 * s * q / (kThree - q));
            g = i * (kOne - s);
            b = i * (kOne + s * (kThree + q) / (kThree - q));
        }
    }
    // Bright saturated colours can leave the RGB range: red with i = 0.9 and s = 1 comes to 2.7
    // and is cut to 1, which lowers its intensity.
    ClampUnit(rgb);
    return rgb;
}

void ClampUnit(ColorPoint& point) {
    for (double& v : point.c) {
        if (v < 0.0)
            v = 0.0;
        if (v > 1.0)
            v = 1.0;
    }
}
