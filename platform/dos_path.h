// DOS-style paths (drive letter, backslashes) mapped onto the host file system the way Wine does:
// each drive letter has a host root directory, separators are converted, names match existing
// files case-insensitively, and one current directory (a DOS path) resolves relative and
// drive-relative names.
//
// Drive roots: C: defaults to $XDG_DATA_HOME/zelto/c (~/.local/share/zelto/c), Z: is /, and the
// [Drives] section of zelto.ini may set others ("D=/srv/fractals", "d:=~/fractals"), override
// them, or take one away with an empty value. Roots there must be absolute ("~/" is the home
// directory); others are ignored. Names compare case-insensitively in ASCII letters only.
//
// A path that begins with '/' is a host path, taken without the drive table: a program that
// works in the host's own directories (zelto-render) composes its paths under one, and every
// function here that takes a DOS path takes it too, split at '/' only, its names matched as a
// DOS path's are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True for a host path: one that begins with '/'.
bool IsHostPath(std::string_view path);

// The host path a DOS path (or a host path) names. Every component that exists is matched
// case-insensitively (an exact match wins); the rest is kept as written, so a new file is created
// under the name given. No value for an empty path or when the drive has no root. ".." never climbs
// above the drive's root.
std::optional<std::string> HostPathOf(std::string_view dosPath);

// The DOS path of a host path through the drive table (the drive with the longest matching root;
// Z: covers everything). An absolute DOS path is returned as it stands; a relative host path is
// taken against the process's working directory. Empty when no drive covers the path.
std::string DosPathOf(std::string_view hostPath);

// The current directory, a full DOS path such as "C:\ZELTO" (no trailing backslash except for a
// root, "C:\"). It starts as the DOS form of the process's working directory.
std::string CurrentDirectory();
// Makes a DOS directory current (relative names resolve against the old one), or a host
// directory a drive reaches. False when it does not exist; nothing changes then. The host's
// working directory is not changed.
bool SetCurrentDirectory(std::string_view dosPath);

// First-match directory search: the name (no directory) of the first regular file that matches a
// DOS pattern such as "C:\ZELTO\*.CTX" ('*' and '?', case-insensitive), in case-insensitive name
// order so that the choice does not depend on the host's directory order.
std::optional<std::string> FindFirstFile(std::string_view dosPattern);
// Every regular file that matches, in the same order.
std::vector<std::string> FindFiles(std::string_view dosPattern);

// Root directory of a drive letter (either case); no value when the letter has none.
std::optional<std::string> DriveRoot(char letter);
// Sets or (with an empty root) removes a drive's root for this process. A relative root is taken
// against the process's working directory.
void SetDriveRoot(char letter, std::string hostRoot);
// Forgets roots set in this process and reads the defaults and [Drives] of zelto.ini again. The
// current directory starts again as the DOS form of the process's working directory.
void ReloadDrives();

}  // namespace platform
