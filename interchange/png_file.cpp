/*
 * Runs an encoder against a new file and turns the outcome into a PngResult. libpng's output
 * passes through WriteData to the platform file, and an Io on WritePngFile's stack carries a write
 * error back from there. Success needs both true from the encoder and a Close that does not throw;
 * otherwise the file is aborted and removed.
 */
#include "interchange/png_file.h"

#include <cerrno>

#include "interchange/export_pixels.h"
#include "platform/file.h"

namespace {

using Status = BmpResult::Status;

struct Io {
    platform::File* file = nullptr;
    int osError = 0;
    bool ioFailed = false;
};

void Quiet(png_structp, png_const_charp) {}

// libpng requires that an error handler not return; the jump lands in the setjmp that encode made.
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
    // Raised after the catch block has ended, so the exception object is already destroyed when
    // the jump leaves this frame.
    png_error(png, "write failed");
}

// An empty function instead of null: given null, libpng may fall back to its own flush, which
// treats the io pointer as a FILE*.
void FlushData(png_structp) {}

}  // namespace

void SetPngDescription(png_structp png, png_infop info, const char* description) {
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(kPngDescriptionKeyword);
    text.text = const_cast<char*>(description);
    png_set_text(png, info, &text, 1);
}

PngResult WritePngFile(std::string_view pngPath, const std::string& sourcePath,
                       const std::function<bool(png_structp, png_infop)>& encode,
                       const PngSourceError& source) {
    PngResult result;
    platform::File file;
    result.path = std::string(pngPath);
    if (!file.Open(pngPath, platform::File::modeCreate | platform::File::modeWrite,
                   &result.osError)) {
        result.status = Status::kCannotCreate;
        return result;
    }
    Io io{&file};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &io, WriteData, FlushData);
        ok = encode(png, info);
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
    // Tested first, because encode returns false for unreadable rows and for libpng errors alike.
    if (source.failed) {
        result.status = Status::kReadFailed;
        result.osError = source.osError;
        result.path = sourcePath;
    } else {
        // A write error, or libpng out of memory: either way the file is not whole.
        result.status = Status::kWriteFailed;
        // ENOMEM also covers a libpng struct that could not be created, in which case encode never
        // ran.
        result.osError = io.ioFailed ? io.osError : ENOMEM;
    }
    RemovePartial(pngPath, result);
    return result;
}
