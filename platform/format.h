// printf into strings, checked by the compiler, and the texts more than one place shows.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The formatted text, of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How a file that fails to open is reported: the path in full and the 32-bit error code, as in
// "Opening C:\ZELTO\A.CLR returned a 0x5.".
std::string OpeningErrorText(std::string_view path, int osError);

}  // namespace platform
