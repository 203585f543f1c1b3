// Paths of colour points from which a range's palette entries are read.
#pragma once

#include <span>

#include "color/color_convert.h"

// Interpolation in hue, intensity and saturation, the hue always increasing (modulo one turn) from
// first to last. Point 0 is first and the last point is last, both unchanged in RGB.
void HisPath(std::span<ColorPoint> path, const ColorPoint& first, const ColorPoint& last);
// Linear interpolation in RGB; point 0 is first, the last point is last.
void RgbPath(std::span<ColorPoint> path, const ColorPoint& first, const ColorPoint& last);
// Every point is colour.
void PurePath(std::span<ColorPoint> path, const ColorPoint& colour);
