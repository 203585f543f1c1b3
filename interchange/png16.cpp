#include "interchange/png16.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <string>
#include <vector>

#include "platform/file.h"

namespace {

using Status = BmpResult::Status;

struct Io {
    platform::File* file = nullptr;
    int osError = 0;
    bool ioFailed = false;
};

void Quiet(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void WriteData(png_structp png, png_bytep data, std::size_t n) {
    auto* io = static_cast<Io*>(png_get_io_ptr(png));
    try {
        io->file->Write(data, n);
        return;
    } catch (const platform::FileException& e) {
        io->osError = e.OsError();
    }
    io->ioFailed = true;
    png_error(png, "write failed");
}

void FlushData(png_structp) {}

// Kept out of the encoder's frame: libpng reports errors by longjmp.
struct Encoding {
    ExportRows& rows;
    const char* description;
    std::vector<std::uint8_t> row;
    int readError = 0;
    bool readFailed = false;
};

bool Encode(png_structp png, png_infop info, Encoding& e) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, e.rows.Width(), e.rows.Height(), 16, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(kPngDescriptionKeyword);
    text.text = const_cast<char*>(e.description);
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    for (unsigned r = 0; r < e.rows.Height(); ++r) {
        try {
            e.rows.Read(r);
        } catch (const platform::FileException& ex) {
            e.readError = ex.OsError();
            e.readFailed = true;
            return false;
        }
        // PNG samples are big-endian.
        const std::vector<std::uint16_t>& counts = e.rows.Counts();
        for (std::size_t x = 0; x < counts.size(); ++x) {
            e.row[2 * x] = static_cast<std::uint8_t>(counts[x] >> 8);
            e.row[2 * x + 1] = static_cast<std::uint8_t>(counts[x]);
        }
        png_write_row(png, e.row.data());
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

PngResult WritePng16(std::string_view pngPath, const ImageSource& image,
                     std::string_view description) {
    PngResult result;
    ExportRows rows;
    if (!rows.Open(image)) {
        result.status = Status::kCannotReadImage;
        result.path = rows.Path();
        return result;
    }
    platform::File file;
    result.path = std::string(pngPath);
    if (!file.Open(pngPath, platform::File::modeCreate | platform::File::modeWrite,
                   &result.osError)) {
        result.status = Status::kCannotCreate;
        return result;
    }
    const std::string text(description.substr(0, description.find('\0')));
    Encoding e{rows, text.c_str(), std::vector<std::uint8_t>(2 * std::size_t{rows.Width()})};
    Io io{&file};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &io, WriteData, FlushData);
        ok = Encode(png, info, e);
    }
    png_destroy_write_struct(&png, &info);
    if (ok) {
        try {
            file.Close();
        } catch (const platform::FileException& ex) {
            io.ioFailed = true;
            io.osError = ex.OsError();
            ok = false;
        }
    }
    if (ok)
        return result;
    file.Abort();
    if (e.readFailed) {
        result.status = Status::kReadFailed;
        result.osError = e.readError;
        result.path = rows.Path();
    } else {
        result.status = Status::kWriteFailed;
        result.osError = io.ioFailed ? io.osError : ENOMEM;
    }
    RemovePartial(pngPath, result);
    return result;
}
