/*
 * Formats in two passes, one to measure and one to write, so no text is cut off.
 */
#include "platform/format.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace platform {

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // Room for the terminating NUL, which the last resize drops again.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

std::string OpeningErrorText(std::string_view path, int osError) {
    return Format("Opening %.*s returned a 0x%lx.", static_cast<int>(path.size()), path.data(),
                  static_cast<unsigned long>(static_cast<std::uint32_t>(osError)));
}

}  // namespace platform
