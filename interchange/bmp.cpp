/*
 * Streams an image into an uncompressed bitmap file through one row buffer. Both public writers go
 * to one shared routine, which opens the image's rows, refuses a size the header cannot state,
 * creates the file and writes the headers and then the rows. A failure comes back as a status with
 * a path and a system error, which Describe turns into text.
 */
#include "interchange/bmp.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interchange/export_pixels.h"
#include "platform/bytes.h"
#include "platform/file.h"

namespace {

using platform::PutU16;
using platform::PutU32;

// Builds everything that precedes the pixels in one zero-filled block, so fields not set here,
// such as the reserved words and the resolution, stay 0. The 32-bit sizes hold because WriteBmp
// has already turned away larger files. The palette is read for the indexed format alone and must
// then have at least 235 entries.
std::vector<std::uint8_t> Headers(BmpFormat format, unsigned width, unsigned height,
                                  std::span<const PaletteEntry> palette) {
    const std::size_t offset = BmpPixelOffset(format);
    const auto imageBytes = static_cast<std::uint32_t>(BmpRowBytes(format, width) * height);
    const bool indexed = format == BmpFormat::kPalette8;
    std::vector<std::uint8_t> h(offset, 0);
    PutU16(&h[0], 0x4D42);
    PutU32(&h[2], static_cast<std::uint32_t>(offset) + imageBytes);
    PutU32(&h[10], static_cast<std::uint32_t>(offset));
    std::uint8_t* info = &h[kBmpFileHeaderSize];
    PutU32(&info[0], kBmpInfoHeaderSize);
    PutU32(&info[4], width);
    // A positive height declares the rows as stored from the bottom up, which is the order
    // WriteBmp writes them in.
    PutU32(&info[8], height);
    PutU16(&info[12], 1);
    PutU16(&info[14], indexed ? 8 : 24);
    PutU32(&info[16], 0);  // BI_RGB
    PutU32(&info[20], imageBytes);
    PutU32(&info[32], indexed ? kBmpPaletteColors : 0);
    PutU32(&info[36], indexed ? kBmpPaletteColors : 0);
    if (indexed) {
        std::uint8_t* colors = info + kBmpInfoHeaderSize;
        // Entry 235 stays black: the inside points are black whatever the palette holds there.
        for (int i = 0; i < kBmpPaletteColors - 1; ++i) {
            const PaletteEntry& e = palette[static_cast<std::size_t>(i)];
            colors[4 * i + 0] = e.blue;
            colors[4 * i + 1] = e.green;
            colors[4 * i + 2] = e.red;
        }
    }
    return h;
}

BmpResult WriteBmp(BmpFormat format, std::string_view bmpPath, const ImageSource& image,
                   const CColorTable& table, std::span<const PaletteEntry> palette) {
    using Status = BmpResult::Status;
    BmpResult result;
    ExportRows rows;
    // Comes before the file is created, so an image that cannot be exported does not cost the user
    // an existing bitmap of that name. The result goes back as BeginExport left it.
    if (!BeginExport(format == BmpFormat::kPalette8, table, image, rows, result))
        return result;
    const unsigned width = rows.Width();
    const unsigned height = rows.Height();

    platform::File bmp;
    result.path = std::string(bmpPath);
    // The header's 32-bit sizes cannot describe a larger file: none is made.
    if (BmpPixelOffset(format) + std::uint64_t{BmpRowBytes(format, width)} * height > UINT32_MAX) {
        result.status = Status::kCannotCreate;
        result.osError = EFBIG;
        return result;
    }
    if (!bmp.Open(bmpPath, platform::File::modeCreate | platform::File::modeWrite,
                  &result.osError)) {
        result.status = Status::kCannotCreate;
        return result;
    }

    std::vector<std::uint8_t> row(BmpRowBytes(format, width), 0);
    // Reading and writing throw the same exception type; this flag tells the handler which of the
    // two files failed. It is false just while a row is being read.
    bool writing = true;
    try {
        const std::vector<std::uint8_t> headers = Headers(format, width, height, palette);
        bmp.Write(headers.data(), headers.size());
        // The file holds the bottom row first: read the image's rows from its last upwards.
        for (unsigned f = 0; f < height; ++f) {
            writing = false;
            rows.Read(height - 1 - f);
            writing = true;
            if (format == BmpFormat::kPalette8)
                rows.Indices(table, row.data());
            else
                rows.Colors(table, row.data(), false);
            bmp.Write(row.data(), row.size());
        }
        // Closed inside the try block, so an error that shows up on closing is reported as a
        // failed write too.
        bmp.Close();
    } catch (const platform::FileException& e) {
        // The file is given up before RemovePartial deals with it. That call gets the bitmap's
        // path even when the result names the image as the file that failed.
        bmp.Abort();
        result.status = writing ? Status::kWriteFailed : Status::kReadFailed;
        result.osError = e.OsError();
        result.path = writing ? std::string(bmpPath) : rows.Path();
        RemovePartial(bmpPath, result);
        return result;
    }
    return result;
}

}  // namespace

std::size_t BmpRowBytes(BmpFormat format, unsigned width) {
    const std::size_t bytes = format == BmpFormat::kPalette8 ? width : 3 * std::size_t{width};
    // Rounds up to the next multiple of 4: a width of 5 takes 8 bytes at 8 bits and 16 (from 15)
    // at 24 bits, while 12 bytes stay 12.
    return (bytes + 3) / 4 * 4;
}

std::size_t BmpPixelOffset(BmpFormat format) {
    // Gives 14 + 40 + 4 * 236 = 998 for the indexed format and 54 for the direct one.
    return kBmpFileHeaderSize + kBmpInfoHeaderSize +
           (format == BmpFormat::kPalette8 ? 4 * std::size_t{kBmpPaletteColors} : 0);
}

BmpResult WriteBmp8(std::string_view bmpPath, const ImageSource& image, const CColorTable& table,
                    std::span<const PaletteEntry, kBmpPaletteColors> palette) {
    return WriteBmp(BmpFormat::kPalette8, bmpPath, image, table, palette);
}

BmpResult WriteBmp24(std::string_view bmpPath, const ImageSource& image, const CColorTable& table) {
    // The empty palette is never indexed, since Headers reads it for the 8-bit format alone.
    return WriteBmp(BmpFormat::kDirect24, bmpPath, image, table, {});
}

// Success gives an empty string. A wrong layout returns early as well, as no file and no system
// error belong to it; the other states get the system's text and the note on a partial file where
// they apply.
std::string Describe(const BmpResult& result) {
    using Status = BmpResult::Status;
    std::string text;
    switch (result.status) {
        case Status::kOk:
            return {};
        case Status::kCannotReadImage:
            text = "cannot read image " + result.path;
            break;
        case Status::kWrongLayout:
            return "the colour lookup is not in the layout of this export format";
        case Status::kCannotCreate:
            text = "cannot create " + result.path;
            break;
        case Status::kReadFailed:
            text = "reading " + result.path + " failed";
            break;
        case Status::kWriteFailed:
            text = "writing " + result.path + " failed";
            break;
    }
    if (result.osError != 0)
        text += std::string(": ") + std::strerror(result.osError);
    if (result.partialLeft)
        text += " (a partial file is left behind)";
    return text;
}
