/*
 * Exports an image as a PNG in one of three forms: raw counts in 16-bit grey, smooth values scaled
 * to 16-bit grey, or blocks of samples averaged to 24-bit colour. Each writer opens an ExportRows,
 * then builds an Encoding whose fill callback turns picture row r into PNG bytes. WriteRows passes
 * it to WritePngFile, which calls back into Encode, where rows are filled and written in turn. A
 * failed image read is kept in the Encoding's source, so the result can tell it from a failed
 * write.
 */
#include "interchange/png16.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "interchange/png_file.h"
#include "platform/file.h"

namespace {

using Status = BmpResult::Status;

// Kept out of the encoder's frame: libpng reports errors by longjmp.
struct Encoding {
    unsigned width, height;
    int bitDepth, colorType;
    const char* description;
    // Fills the bytes of picture row r; raises platform::FileException when the image cannot be
    // read.
    std::function<void(unsigned r, std::uint8_t* row)> fill;
    std::vector<std::uint8_t> row;
    PngSourceError source;
};

bool Encode(png_structp png, png_infop info, Encoding& e) {
    // Gives 0 on the direct call and nonzero when a libpng error jumps back here, so it must come
    // before the png_ calls below, whose failures then return false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, e.width, e.height, e.bitDepth, e.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    SetPngDescription(png, info, e.description);
    png_write_info(png, info);
    for (unsigned r = 0; r < e.height; ++r) {
        try {
            e.fill(r, e.row.data());
        } catch (const platform::FileException& ex) {
            // The exception ends here, since letting it out through WritePngFile would skip the
            // destruction of the libpng structs.
            e.source = {true, ex.OsError()};
            return false;
        }
        png_write_row(png, e.row.data());
    }
    png_write_end(png, info);
    return true;
}

PngResult WriteRows(std::string_view pngPath, ExportRows& rows, Encoding& e) {
    return WritePngFile(
        pngPath, rows.Path(), [&](png_structp png, png_infop info) { return Encode(png, info, e); },
        e.source);
}

// The linear values of the 256 channel levels, computed once.
const std::array<double, 256>& LinearLevels() {
    static const std::array<double, 256> levels = [] {
        std::array<double, 256> l{};
        for (int v = 0; v < 256; ++v) {
            const double s = v / 255.0;
            // Level 10 is 0.0392 and takes the straight part, giving 0.00304; level 11 is 0.0431
            // and takes the power curve.
            l[static_cast<std::size_t>(v)] =
                s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        }
        return l;
    }();
    return levels;
}

}  // namespace

double SrgbToLinear(std::uint8_t channel) {
    return LinearLevels()[channel];
}

std::uint8_t LinearToSrgb(double linear) {
    // Out-of-range input is brought to the nearer end, so the cast below cannot wrap. 0.5 gives s
    // = 0.7354, times 255 is 187.52, stored as 188.
    const double l = std::clamp(linear, 0.0, 1.0);
    const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
}

PngResult WritePng16(std::string_view pngPath, const ImageSource& image,
                     std::string_view description) {
    ExportRows rows;
    if (!rows.Open(image)) {
        PngResult result;
        result.status = Status::kCannotReadImage;
        result.path = rows.Path();
        return result;
    }
    // Cuts at the first NUL, or keeps everything when there is none. The copy supplies the
    // terminator for c_str() and must outlive e, which holds only the pointer.
    const std::string text(description.substr(0, description.find('\0')));
    Encoding e{rows.Width(),
               rows.Height(),
               16,
               PNG_COLOR_TYPE_GRAY,
               text.c_str(),
               [&rows](unsigned r, std::uint8_t* row) {
                   rows.Read(r);
                   // PNG samples are big-endian.
                   const std::vector<std::uint16_t>& counts = rows.Counts();
                   for (std::size_t x = 0; x < counts.size(); ++x) {
                       row[2 * x] = static_cast<std::uint8_t>(counts[x] >> 8);
                       row[2 * x + 1] = static_cast<std::uint8_t>(counts[x]);
                   }
               },
               std::vector<std::uint8_t>(2 * std::size_t{rows.Width()}),
               PngSourceError{}};
    return WriteRows(pngPath, rows, e);
}

PngResult WriteSmoothPng16(std::string_view pngPath, const ImageSource& image,
                           std::string_view description) {
    ExportRows rows;
    if (image.smooth.empty() || !rows.Open(image)) {
        PngResult result;
        result.status = Status::kCannotReadImage;
        result.path = rows.Path();
        return result;
    }
    // hi - lo is the count range plus 3, so an image with a single count still divides by 3, not
    // 0. Counts from 10 to 100 give lo = 9 and hi = 102.
    const double lo = rows.MinCount() - 1.0, hi = rows.MaxCount() + 2.0;
    const std::uint16_t limit = rows.Limit();
    char note[160];
    std::snprintf(note, sizeof note,
                  "# smooth values: grey = 65535 x (value - %g) / %g; inside the set 65535\n", lo,
                  hi - lo);
    const std::string text = std::string(description.substr(0, description.find('\0'))) + note;
    Encoding e{rows.Width(),
               rows.Height(),
               16,
               PNG_COLOR_TYPE_GRAY,
               text.c_str(),
               [&](unsigned r, std::uint8_t* row) {
                   rows.Read(r);
                   const std::vector<std::uint16_t>& counts = rows.Counts();
                   const std::vector<float>& values = rows.SmoothValues();
                   for (std::size_t x = 0; x < counts.size(); ++x) {
                       // Stays at white for a pixel at the limit, and for a NaN or infinite value,
                       // which lround could not turn into a grey level.
                       std::uint16_t g = 65535;
                       if (counts[x] < limit && std::isfinite(values[x])) {
                           const double t = std::clamp((values[x] - lo) / (hi - lo), 0.0, 1.0);
                           // With lo = 9 and hi = 102, a value of 55.5 gives t = 0.5 and 32767.5,
                           // which rounds away from zero to 32768.
                           g = static_cast<std::uint16_t>(std::lround(t * 65535.0));
                       }
                       row[2 * x] = static_cast<std::uint8_t>(g >> 8);
                       row[2 * x + 1] = static_cast<std::uint8_t>(g);
                   }
               },
               std::vector<std::uint8_t>(2 * std::size_t{rows.Width()}),
               PngSourceError{}};
    return WriteRows(pngPath, rows, e);
}

PngResult WriteSupersampledPng24(std::string_view pngPath, const ImageSource& image,
                                 const CColorTable& table, unsigned n,
                                 std::string_view description) {
    PngResult result;
    ExportRows rows;
    if (!BeginExport(false, table, image, rows, result))
        return result;
    // The range of n is checked first, so the remainders never divide by 0. A width of 1030 with n
    // = 4 leaves 2 and is refused.
    if (n < 2 || n > 8 || rows.Width() % n != 0 || rows.Height() % n != 0) {
        result.status = Status::kCannotReadImage;
        result.path = rows.Path();
        return result;
    }
    const unsigned width = rows.Width() / n;
    const std::string text(description.substr(0, description.find('\0')));
    // One row of samples' colours, and the linear sums of a picture row's samples.
    std::vector<std::uint8_t> samples(3 * std::size_t{rows.Width()});
    std::vector<double> sums(3 * std::size_t{width});
    const std::array<double, 256>& linear = LinearLevels();
    const double area = double(n) * n;
    Encoding e{width,
               rows.Height() / n,
               8,
               PNG_COLOR_TYPE_RGB,
               text.c_str(),
               [&](unsigned r, std::uint8_t* row) {
                   // The buffer is shared by all calls, so the previous row's sums must go first.
                   std::fill(sums.begin(), sums.end(), 0.0);
                   for (unsigned j = 0; j < n; ++j) {
                       // With n = 3, picture row 5 gathers image rows 15, 16 and 17.
                       rows.Read(r * n + j);
                       rows.Colors(table, samples.data(), true);
                       for (std::size_t x = 0; x < width; ++x) {
                           for (unsigned i = 0; i < n; ++i) {
                               const std::uint8_t* p = &samples[3 * (x * n + i)];
                               for (int k = 0; k < 3; ++k)
                                   sums[3 * x + static_cast<std::size_t>(k)] += linear[p[k]];
                           }
                       }
                   }
                   // With n = 2, two white and two black samples sum to 2, average 0.5 and store
                   // 188; averaging the sRGB bytes would give about 128.
                   for (std::size_t k = 0; k < sums.size(); ++k)
                       row[k] = LinearToSrgb(sums[k] / area);
               },
               std::vector<std::uint8_t>(3 * std::size_t{width}),
               PngSourceError{}};
    return WriteRows(pngPath, rows, e);
}
