// Private-profile strings (INI files): case-insensitive sections and keys, values read to the end
// of the line with backslashes taken literally, CRLF files read, other lines kept when writing.
// A file named without a directory lives in $XDG_CONFIG_HOME/zelto/ (~/.config/zelto/).
//
// Lines starting with ';' are comments; a UTF-8 byte-order mark at the start is skipped. When a
// section appears more than once, the first key found in any of them wins. Files are rewritten
// atomically (a temporary file renamed over the old one), in the line ending the file already uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Host path of a profile file: "zelto.ini" -> $XDG_CONFIG_HOME/zelto/zelto.ini; a name with a
// '/' is used as it stands.
std::string ProfilePath(std::string_view file);

// The value of key in section, or def when the file, section or key is missing; cut to size - 1
// characters, as a buffer of size characters would hold it.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::size_t size, std::string_view file);
// Integer value, or def when missing or not a number. The value is read as a decimal number with
// an optional sign, ignoring what follows its digits ("12px" is 12); out of range is not a number.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         std::string_view file);
// Sets key in section (creating the file, section and key as needed) and keeps every other line.
// False when the file cannot be written, or when the key is empty or holds '=' or a line break,
// or the section holds ']' or a line break. A value is cut at its first line break.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view file);

struct ProfileEntry {
    std::string key;
    std::string value;
};
// Every key of a section with its value, in file order (the first of repeated keys only); empty
// when the file or section is missing.
std::vector<ProfileEntry> GetPrivateProfileSection(std::string_view section, std::string_view file);

}  // namespace platform
