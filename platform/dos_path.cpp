// Provisional: absolute paths on C: only. Replaced by the full drive mapping.
#include "platform/dos_path.h"

#include <cstdlib>

namespace platform {

static std::string g_cRoot;

std::optional<std::string> DriveRoot(char letter) {
    if (letter != 'C' && letter != 'c') return std::nullopt;
    if (!g_cRoot.empty()) return g_cRoot;
    const char* d = std::getenv("XDG_DATA_HOME");
    std::string base = d && *d ? d : std::string(std::getenv("HOME")) + "/.local/share";
    return base + "/zelto/c";
}

void SetDriveRoot(char, std::string hostRoot) { g_cRoot = std::move(hostRoot); }
void ReloadDrives() { g_cRoot.clear(); }

std::optional<std::string> HostPathOf(std::string_view dosPath) {
    if (dosPath.size() < 2 || dosPath[1] != ':') return std::nullopt;
    auto root = DriveRoot(dosPath[0]);
    if (!root) return std::nullopt;
    std::string out = *root;
    std::string_view rest = dosPath.substr(2);
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) out += '/';
    for (char c : rest) out += c == '\\' ? '/' : c;
    return out;
}

std::string DosPathOf(std::string_view hostPath) { return std::string(hostPath); }
std::string CurrentDirectory() { return "C:\\"; }
bool SetCurrentDirectory(std::string_view) { return false; }
std::optional<std::string> FindFirstFile(std::string_view) { return std::nullopt; }

}  // namespace platform
