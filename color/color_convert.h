// Colour conversion between RGB and HIS (hue, intensity, saturation), all on a 0..1 scale.
#pragma once

// Three components: red, green, blue in RGB; hue (in turns: red 0, green 1/3, blue 2/3),
// intensity (mean of red, green and blue) and saturation in HIS.
struct ColorPoint {
    double c[3] = {0.0, 0.0, 0.0};

    double& red() { return c[0]; }
    double& green() { return c[1]; }
    double& blue() { return c[2]; }
    double& hue() { return c[0]; }
    double& intensity() { return c[1]; }
    double& saturation() { return c[2]; }
    double red() const { return c[0]; }
    double green() const { return c[1]; }
    double blue() const { return c[2]; }
    double hue() const { return c[0]; }
    double intensity() const { return c[1]; }
    double saturation() const { return c[2]; }
};

ColorPoint RgbToHis(double red, double green, double blue);
inline ColorPoint RgbToHis(const ColorPoint& rgb) {
    return RgbToHis(rgb.c[0], rgb.c[1], rgb.c[2]);
}

// Each component of the result clamped to 0..1. Hues outside 0..1 (beyond the 0.0001 tolerance)
// are taken modulo one turn.
ColorPoint HisToRgb(double hue, double intensity, double saturation);
inline ColorPoint HisToRgb(const ColorPoint& his) {
    return HisToRgb(his.c[0], his.c[1], his.c[2]);
}

// Components below 0 become 0, above 1 become 1.
void ClampUnit(ColorPoint& point);
