// The program's file-name constants, the image directory, and the one rule by which every file
// path is composed.
#pragma once

#include <string>
#include <string_view>

extern const std::string theMainName;     // "MAIN", the default image
extern const std::string theDefaultName;  // "DEFAULT", the fallback colour file
extern const std::string theImageExt;     // "ZIM"
extern const std::string theColorExt;     // "CLR"
extern const std::string theContextExt;   // "CTX"

struct PathParts {
    std::string drive;  // "D:" or empty
    std::string dir;    // with its trailing separator, or empty
    std::string base;
    std::string ext;  // with its leading ".", or empty
};

// Splits a path into drive, directory, base name and extension; the text of a DOS path is first
// cut to 259 characters, as a path buffer holds it (a host path, from '/', is not cut).
PathParts SplitPath(std::string_view path);

// Drive (first character and ':'), directory (with a backslash added unless it ends in '\' or
// '/'; a '/' for a host directory, one from '/' without a drive), base name, and extension (with
// a '.' added unless it has one); empty parts are left out.
std::string MakePath(std::string_view drive, std::string_view dir, std::string_view base,
                     std::string_view ext);

// Where a program keeps its images: a drive and a directory as the settings and the Set Image
// Path dialog give them. Each program holds its own and hands it to what files images there.
struct ImageDirectory {
    std::string drive = "C:";
    std::string dir = "\\ZELTO";

    // A file in it, composed by MakePath.
    std::string PathOf(std::string_view base, std::string_view ext) const {
        return MakePath(drive, dir, base, ext);
    }
    // Drive and directory run together, as the Set Image Path dialog shows them.
    std::string Text() const { return drive + dir; }
    bool operator==(const ImageDirectory&) const = default;
};

// True when a name read from a file may become part of a path: 1 to 11 characters, no drive,
// separator, '.' or control character.
bool IsPlainBaseName(std::string_view name);

// Names compared as the old file system compares them: ASCII letters in either case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
