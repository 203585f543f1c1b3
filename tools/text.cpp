#include "tools/text.h"

#include <cstdarg>
#include <cstdio>

std::string Format(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 64)) {
        if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else
            out += Format("\\x%02x", unsigned{c});
    }
    if (text.size() > 64)
        out += "...";
    return out;
}
