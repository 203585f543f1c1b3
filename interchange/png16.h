// The counts of an image as a 16-bit greyscale PNG, for colouring and compositing tools outside
// the program: each pixel's grey level is its iteration count (clamped to the limit, as the
// image readers clamp; rows not yet stored read as the limit). The file carries the image's
// description in the same "Description" text chunk as the coloured PNGs. Streamed a row at a
// time, as they are.
#pragma once

#include <string_view>

#include "interchange/png.h"

PngResult WritePng16(std::string_view pngPath, const ImageSource& image,
                     std::string_view description);
