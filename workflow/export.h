// Export of an image as a picture file, coloured as the screen colours it: the one place where
// the programs choose a picture format, so that a new format is one more case here.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "color/color_load.h"
#include "color/color_table.h"
#include "image/image_file.h"
#include "interchange/bmp.h"

enum class PictureFormat {
    kBmp8,   // 8 bits per pixel with the palette, as a palette display shows the image
    kBmp24,  // 24 bits per pixel, as a direct-colour display shows it
    kPng8,   // the same pixels as kBmp8, indexed, with the image's description in a text chunk
    kPng24,  // the same pixels as kBmp24, RGB, with the description
    kPng16,  // the counts themselves as 16-bit grey, with the description
    kPng16Smooth,  // the smooth values as 16-bit grey (smooth must be given), with the description
};

// Whether the format stores palette indices (the lookup in the palette-index layout) rather than
// colours (the direct-colour layout).
bool IsIndexed(PictureFormat format);
// "bmp" or "png".
const char* PictureExtension(PictureFormat format);

using ExportPalette = std::array<PaletteEntry, kExportPaletteColors>;
// Failures of the picture writers; Describe() words them.
using ExportResult = BmpResult;

// Writes the picture of an open image, coloured by the table (built for the image, in the layout
// the format needs) and, for an indexed format, by the palette as it stands. A PNG carries the
// description Write Desc would write for the image and table. With supersample n above 1 the
// image holds n x n samples per picture pixel, which kPng24 averages (and its description says
// so); no other format takes it. With smooth (the DOS path of the image's smooth values) the
// RGB pictures blend between neighbouring counts' colours by them.
ExportResult ExportPicture(PictureFormat format, std::string_view outPath, const CImageFile& image,
                           const CColorTable& table, const ExportPalette& palette,
                           unsigned supersample = 1, std::string_view smooth = {});

struct ExportAsOpenedResult {
    enum class Status {
        kOk,
        kCannotOpenImage,  // imagePath
        kColorFailed,      // colorPath; color says how
        kWriteFailed,      // written says how
    };
    Status status = Status::kOk;
    std::string imagePath;
    std::string colorPath;
    ColorLoadResult color;
    ExportResult written;

    explicit operator bool() const { return status == Status::kOk; }
};

// Writes the picture of the image at imagePath coloured as opening it shows it: its colour file,
// up to its highest count, and for an indexed format the palette a palette display would hold.
ExportAsOpenedResult ExportAsOpened(PictureFormat format, std::string_view outPath,
                                    std::string_view imagePath, unsigned supersample = 1,
                                    std::string_view smooth = {});
// The same from an image already open (the file a computation has just written, whatever lies
// at its path by now); its header is read again first.
ExportAsOpenedResult ExportAsOpened(PictureFormat format, std::string_view outPath,
                                    CImageFile& image, unsigned supersample = 1,
                                    std::string_view smooth = {});

// The comment line a supersampled picture's description ends with: how the picture was made from
// the image the rest describes.
std::string SupersampleNote(unsigned supersample, unsigned imageWidth, unsigned imageHeight);
