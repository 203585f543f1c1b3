// Export of an image as a PNG file, coloured as the screen colours it, with the same pixels as
// the BMP export: 8-bit indexed with the same 236-colour table for a palette display, 8-bit RGB
// otherwise. The file carries the image's description text in a "Description" text chunk, so
// that a picture found later can be computed again. Encoded with libpng; the image is streamed
// one row at a time.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "interchange/bmp.h"
#include "platform/file.h"

enum class PngFormat { kPalette8, kRgb24 };

// Failures are those of the BMP writer, and Describe() words them the same way.
using PngResult = BmpResult;

// The keyword of the text chunk that holds the description.
inline constexpr const char* kPngDescriptionKeyword = "Description";

// The indexed file: palette entries 0..234 from the palette's entries 0..234, entry 235 black,
// each pixel the index WriteBmp8 writes. The table's lookup must be in the palette-index layout.
PngResult WritePng8(std::string_view pngPath, const ImageSource& image, const CColorTable& table,
                    std::span<const PaletteEntry, kExportPaletteColors> palette,
                    std::string_view description);

// The RGB file: each pixel the colour WriteBmp24 writes. The lookup must be in the direct-colour
// layout.
PngResult WritePng24(std::string_view pngPath, const ImageSource& image, const CColorTable& table,
                     std::string_view description);

// The description text of a PNG file a DOS path names, when it is a PNG with a "Description" text
// chunk (tEXt, zTXt or iTXt) before its pixels: the chunk's whole text, NUL bytes included. No
// value when the file cannot be read, is no PNG or carries none.
std::optional<std::string> ReadPngDescription(std::string_view dosPath);
// The same from a file already open, read from where it stands.
std::optional<std::string> ReadPngDescription(platform::File& file);
