/*
 * Takes a path apart into drive, directory, base name and extension and puts such parts together
 * again, working on the text alone without looking at a disk. SplitPath leaves separators and the
 * dot with their parts and MakePath adds just what is lacking, so the output of one can be fed to
 * the other. The two name tests below keep no state either.
 */
#include "image/paths.h"

const std::string theMainName = "MAIN";
const std::string theDefaultName = "DEFAULT";
const std::string theImageExt = "ZIM";
const std::string theColorExt = "CLR";
const std::string theContextExt = "CTX";

PathParts SplitPath(std::string_view path) {
    // A host path (from '/') is the host's, whatever its length.
    if (path.empty() || path[0] != '/')
        path = path.substr(0, 259);
    PathParts parts;
    // The drive goes first, so "C:MAIN.ZIM" without a separator still gives drive "C:", no
    // directory, base "MAIN" and extension ".ZIM".
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    auto sep = path.find_last_of("\\/");
    if (sep != std::string_view::npos) {
        parts.dir = std::string(path.substr(0, sep + 1));
        path.remove_prefix(sep + 1);
    }
    // Searched after the directory is gone, so a dot in a directory name is not taken for an
    // extension. The last dot counts: "A.B.C" gives "A.B" and ".C".
    auto dot = path.rfind('.');
    if (dot != std::string_view::npos) {
        parts.ext = std::string(path.substr(dot));
        path = path.substr(0, dot);
    }
    parts.base = std::string(path);
    return parts;
}

std::string MakePath(std::string_view drive, std::string_view dir, std::string_view base,
                     std::string_view ext) {
    std::string path;
    if (!drive.empty()) {
        path += drive[0];
        path += ':';
    }
    if (!dir.empty()) {
        path += dir;
        // A host directory (no drive, from '/') takes the host's separator.
        if (dir.back() != '\\' && dir.back() != '/')
            path += drive.empty() && dir.front() == '/' ? '/' : '\\';
    }
    path += base;
    if (!ext.empty()) {
        if (ext.front() != '.')
            path += '.';
        path += ext;
    }
    return path;
}

bool IsPlainBaseName(std::string_view name) {
    if (name.empty() || name.size() > 11)
        return false;
    // Read as unsigned, so bytes from 0x80 up pass; as negative chars they would fall below 0x20.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == ':' || c == '\\' || c == '/' || c == '.')
            return false;
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i]))
            return false;
    }
    return true;
}
