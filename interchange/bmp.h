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

enum class BmpFormat { kPalette8, kDirect24 };

// Bytes of one stored row (padded to a multiple of 4) and offset of the pixels.
std::size_t BmpRowBytes(BmpFormat format, unsigned width);
std::size_t BmpPixelOffset(BmpFormat format);

// The 8-bit file: colour table entries 0..234 from the palette's entries 0..234 (the logical
// palette as it stands, animation included), entry 235 black; a count equal to the image's limit
// is 235, any other count its one-byte lookup cell minus 10. The table's lookup must be in the
// palette-index layout and built for the image.
BmpResult WriteBmp8(std::string_view bmpPath, const ImageSource& image, const CColorTable& table,
                    std::span<const PaletteEntry, kBmpPaletteColors> palette);

// The 24-bit file: each count's four-byte lookup cell (blue, green, red). The table's lookup must
// be in the direct-colour layout.
BmpResult WriteBmp24(std::string_view bmpPath, const ImageSource& image, const CColorTable& table);

// A one-line account of a failure ("cannot create C:\ZELTO\MAIN.bmp: No space left on device").
std::string Describe(const BmpResult& result);
