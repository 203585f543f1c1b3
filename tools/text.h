// Text for the renderer's messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/format.h"

using platform::Format;
// A name from a file, shown with anything unprintable escaped and cut after 64 characters.
std::string Printable(std::string_view text);
