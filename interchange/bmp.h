// Export of an image as an uncompressed Windows bitmap, coloured as the screen colours it: 8 bits
// per pixel with a 236-colour table for a palette display, 24 bits per pixel otherwise. The image
// is streamed one row at a time from its own file; it is never held whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "color/color_table.h"
#include "interchange/export_pixels.h"

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;
inline constexpr int kBmpPaletteColors = kExportPaletteColors;  // 236
// Colour-table index of the points that reached the limit: always black.
inline constexpr std::uint8_t kBmpInsideIndex = kExportInsideIndex;

enum class BmpFormat { kPalette8, kDirect24 };

// Bytes of one stored row (padded to a multiple of 4) and offset of the pixels.
std::size_t BmpRowBytes(BmpFormat format, unsigned width);
std::size_t BmpPixelOffset(BmpFormat format);

struct BmpResult {
    enum class Status {
        kOk,
        kCannotReadImage,  // the image file cannot be opened, or its header is unusable
        kWrongLayout,      // the table's lookup is not in the layout the format needs
        kCannotCreate,     // the BMP file cannot be created; nothing was written
        kReadFailed,       // reading the image's rows failed part way
        kWriteFailed,      // writing the BMP failed part way (a full disk, ...)
    };
    Status status = Status::kOk;
    std::string path;  // the file concerned
    int osError = 0;
    // After kReadFailed or kWriteFailed the partial BMP is deleted; true when that failed too and
    // a cut-short file is left at the BMP path.
    bool partialLeft = false;

    explicit operator bool() const { return status == Status::kOk; }
};

// The first steps of every picture export: the table's lookup checked against the format's
// layout (palette indices or direct colours), then the image opened, so that a missing image
// leaves no empty picture file behind. False, with `result` saying why, when either fails.
bool BeginExport(bool palette8, std::string_view imagePath, ExportRows& rows, BmpResult& result);

// The 8-bit file: colour table entries 0..234 from the palette's entries 0..234 (the logical
// palette as it stands, animation included), entry 235 black; a count equal to the image's limit
// is 235, any other count its one-byte lookup cell minus 10. The table's lookup must be in the
// palette-index layout and built for the image.
BmpResult WriteBmp8(std::string_view bmpPath, std::string_view imagePath, const CColorTable& table,
                    std::span<const PaletteEntry, kBmpPaletteColors> palette);

// The 24-bit file: each count's four-byte lookup cell (blue, green, red). The table's lookup must
// be in the direct-colour layout.
BmpResult WriteBmp24(std::string_view bmpPath, std::string_view imagePath,
                     const CColorTable& table);

// A one-line account of a failure ("cannot create C:\ZELTO\MAIN.bmp: No space left on device").
std::string Describe(const BmpResult& result);
