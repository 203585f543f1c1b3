// The file side of writing a PNG, shared by the picture writers: libpng writing into a new file,
// its errors taken by longjmp, the result, and a partial file removed.
#pragma once

#include <png.h>

#include <functional>
#include <string>
#include <string_view>

#include "interchange/png.h"

// What the encoder met reading the image's rows.
struct PngSourceError {
    bool failed = false;
    int osError = 0;
};

// Stores the description under its keyword, uncompressed, before png_write_info.
void SetPngDescription(png_structp png, png_infop info, const char* description);

// Creates pngPath and runs encode with libpng writing into it; encode takes libpng's error jump
// itself (its own setjmp) and returns whether the picture is whole, noting in *source when the
// image's rows could not be read (the result then names sourcePath). On any failure the partial
// file goes.
PngResult WritePngFile(std::string_view pngPath, const std::string& sourcePath,
                       const std::function<bool(png_structp, png_infop)>& encode,
                       const PngSourceError& source);
