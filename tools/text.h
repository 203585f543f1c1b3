// Text for the renderer's messages.
#pragma once

#include <string>
#include <string_view>

// printf into a string (at most 511 characters).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A name from a file, shown with anything unprintable escaped and cut after 64 characters.
std::string Printable(std::string_view text);
