/*
 * Words the reasons shown when a file cannot be used. The errno form of FileMessage looks at the
 * file itself first and falls back on the system's text. ImageOpenFailure opens the image once
 * more and tests the opening, the read, the length and the header's width in that order, returning
 * the first that explains the failure.
 */
#include "app/file_messages.h"

#include <cstring>
#include <filesystem>

#include "image/image_file.h"
#include "image/image_header.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/format.h"

std::string FileMessage(std::string_view text, std::string_view dosPath, std::string_view reason) {
    std::string out(text);
    out += "\n";
    out += dosPath;
    out += ": ";
    out += reason;
    return out;
}

std::string ReasonOf(int osError) {
    return osError ? std::strerror(osError) : "the system gave no reason";
}

namespace {

// The program refuses links and special files itself: say that rather than the call's code.
std::string ReasonFor(std::string_view dosPath, int osError) {
    if (const auto host = platform::HostPathOf(dosPath)) {
        std::error_code ec;
        // symlink_status describes the link itself; status would follow it, and the test for a
        // link could not succeed.
        const auto st = std::filesystem::symlink_status(*host, ec);
        if (!ec && std::filesystem::is_symlink(st))
            return "it is a symbolic link, which is not followed";
        // A missing file is not a regular one either, so exists is asked first and the errno text
        // is kept for it.
        if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
            return "it is not a regular file";
    }
    return ReasonOf(osError);
}

}  // namespace

std::string FileMessage(std::string_view text, std::string_view dosPath, int osError) {
    return FileMessage(text, dosPath, ReasonFor(dosPath, osError));
}

std::string ImageOpenFailure(const std::string& dosPath) {
    platform::File f;
    int osError = 0;
    if (!f.Open(dosPath, platform::File::modeRead, &osError))
        return ReasonFor(dosPath, osError);
    unsigned char bytes[ImageHeader::kSize];
    std::size_t n = 0;
    try {
        n = f.Read(bytes, sizeof bytes);
    } catch (const platform::FileException& e) {
        f.Abort();
        return std::strerror(e.OsError());
    }
    f.Abort();
    // Tested before the header is parsed, since the rest of bytes would be uninitialised.
    if (n < sizeof bytes) {
        return platform::Format("it is shorter than an image's header (%zu of %zu bytes)", n,
                                sizeof bytes);
    }
    const ImageHeader h = ImageHeader::FromBytes(bytes);
    if (h.Width() > CImageFile::kMaxWidth) {
        return platform::Format("its header gives a width of %u, above %u", h.Width(),
                                CImageFile::kMaxWidth);
    }
    return "its header cannot be read";
}
