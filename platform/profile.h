// Private-profile strings (INI files): case-insensitive sections and keys, values read to the end
// of the line with backslashes taken literally, CRLF files read, other lines kept when writing.
// A file named without a directory lives in $XDG_CONFIG_HOME/zelto/ (~/.config/zelto/).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Host path of a profile file: "zelto.ini" -> $XDG_CONFIG_HOME/zelto/zelto.ini; a name with a
// '/' is used as it stands.
std::string ProfilePath(std::string_view file);

// The value of key in section, or def when the file, section or key is missing; cut to size - 1
// characters, as a buffer of size characters would hold it.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::size_t size, std::string_view file);
// Integer value, or def when missing or not a number.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         std::string_view file);
// Sets key in section (creating the file, section and key as needed) and keeps every other line.
// False when the file cannot be written.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view file);

}  // namespace platform
