/*
 * Makes bytes fit for a one-line message: a newline becomes \x0a, and 64 bytes at most 256
 * characters.
 */
#include "tools/text.h"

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
