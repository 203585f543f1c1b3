// PNG files of what the 8-bit pictures cannot hold, for tools outside the program and for
// anti-aliased pictures. Each carries the image's description in the same "Description" text
// chunk as the coloured PNGs, and is streamed a row at a time, as they are.
#pragma once

#include <string_view>

#include "color/color_table.h"
#include "interchange/png.h"

// The counts as 16-bit grey: each pixel's grey level is its iteration count (clamped to the
// limit, as the image readers clamp; rows not yet stored read as the limit).
PngResult WritePng16(std::string_view pngPath, const ImageSource& image,
                     std::string_view description);

// The smooth values of an image (the source's smooth file, which must be given) as 16-bit grey:
// an escaping pixel's value v as 65535 x (v - lo) / (hi - lo), clamped, with lo = the least count
// - 1 and hi = the greatest + 2 (the values lie within that); a pixel inside the set 65535. The
// description is followed by a comment line that says so with the numbers.
PngResult WriteSmoothPng16(std::string_view pngPath, const ImageSource& image,
                           std::string_view description);

// An image computed n times as wide and high as the picture (n from 2 to 8, dividing both): each
// picture pixel is the average of its n x n samples' colours (as WritePng24 colours them) in
// linear light, written as 8-bit sRGB. The lookup must be in the direct-colour layout.
PngResult WriteSupersampledPng24(std::string_view pngPath, const ImageSource& image,
                                 const CColorTable& table, unsigned n,
                                 std::string_view description);

// The sRGB transfer: an 8-bit channel in linear light (0 to 1), and a linear value back to the
// nearest 8-bit channel.
double SrgbToLinear(std::uint8_t channel);
std::uint8_t LinearToSrgb(double linear);
