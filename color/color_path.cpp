#include "color/color_path.h"

#include <cmath>

void HisPath(std::span<ColorPoint> path, const ColorPoint& first, const ColorPoint& last) {
    const std::size_t n = path.size();
    if (n == 0)
        return;
    const ColorPoint hf = RgbToHis(first);
    const ColorPoint hl = RgbToHis(last);
    // With fewer than 3 points no step is used; leave it 0 rather than divide by zero.
    const double steps = n > 1 ? static_cast<double>(n - 1) : 1.0;
    const double dh = std::fmod(hl.hue() + 1.0 - hf.hue(), 1.0) / steps;
    const double di = (hl.intensity() - hf.intensity()) / steps;
    const double ds = (hl.saturation() - hf.saturation()) / steps;
    path[0] = first;
    path[n - 1] = last;
    // The steps are accumulated, not recomputed from i: the rounding is part of the colours.
    ColorPoint cur = hf;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        cur.hue() = std::fmod((cur.hue() + dh) + 1.0, 1.0);
        cur.intensity() += di;
        cur.saturation() += ds;
        path[i] = HisToRgb(cur);
    }
}

void RgbPath(std::span<ColorPoint> path, const ColorPoint& first, const ColorPoint& last) {
    const std::size_t n = path.size();
    if (n == 0)
        return;
    const double steps = n > 1 ? static_cast<double>(n - 1) : 1.0;
    ColorPoint d;
    for (int k = 0; k < 3; ++k)
        d.c[k] = (last.c[k] - first.c[k]) / steps;
    path[0] = first;
    path[n - 1] = last;
    ColorPoint cur = first;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        for (int k = 0; k < 3; ++k)
            cur.c[k] += d.c[k];
        path[i] = cur;
    }
}

void PurePath(std::span<ColorPoint> path, const ColorPoint& colour) {
    for (ColorPoint& p : path)
        p = colour;
}
