// DOS paths and the drive table. An input is a zelto.ini (whose [Drives] the table is read from),
// a NUL byte, then DOS paths one per line. A path that maps must stay below its drive's root
// whatever ".." it holds, map back to the same DOS name, and a directory made current must be one;
// a host path (from '/') maps to a host path that maps to itself.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "sandbox.h"

namespace {

constexpr std::size_t kMaxPaths = 16;

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool Below(const std::string& host, const std::string& root) {
    if (root == "/")
        return !host.empty() && host[0] == '/';
    return host == root || (host.starts_with(root) && host[root.size()] == '/');
}

// A few names in mixed case for the case-insensitive matching to find.
void MakeTree(const fuzz::Sandbox& box) {
    const std::filesystem::path c = box.DriveC();
    std::filesystem::create_directories(c / "ZELTO" / "Sub");
    std::filesystem::create_directories(c / "zelto");
    for (const char* name : {"ZELTO/MAIN.ZIM", "ZELTO/main.clr", "zelto/MAIN.CTX", "ZELTO/Sub/x"})
        std::fclose(std::fopen((c / name).c_str(), "wb"));
}

void CheckPath(std::string_view dos, bool rootsPlain) {
    const std::optional<std::string> host = platform::HostPathOf(dos);
    if (platform::IsHostPath(dos)) {
        // A host path is the host's own: no drive's root bounds it, and it maps to itself.
        if (host && (host->empty() || (*host)[0] != '/' || platform::HostPathOf(*host) != host))
            std::abort();
    } else if (host) {
        const char letter = dos.size() >= 2 && dos[1] == ':' && IsLetter(dos[0])
                                ? dos[0]
                                : platform::CurrentDirectory()[0];
        const std::optional<std::string> root = platform::DriveRoot(letter);
        if (!root || !Below(*host, *root))
            std::abort();
        const std::string back = platform::DosPathOf(*host);
        // A root with a backslash in its own names cannot be told apart from a separator.
        if (rootsPlain && !back.empty() && platform::HostPathOf(back) != host)
            std::abort();
    }
    (void)platform::FindFirstFile(dos);
    const std::string before = platform::CurrentDirectory();
    if (platform::SetCurrentDirectory(dos)) {
        const std::optional<std::string> cur = platform::HostPathOf(platform::CurrentDirectory());
        struct stat st {};
        if (!cur || ::stat(cur->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            std::abort();
    } else if (platform::CurrentDirectory() != before) {
        std::abort();  // a refused change leaves the current directory alone
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Sandbox& box = fuzz::Sandbox::Get();
    static const bool tree = (MakeTree(box), true);
    (void)tree;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view ini = input.substr(0, nul);
    std::string_view paths =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    {
        const std::string path = (box.ConfigDir() / "zelto.ini").string();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(ini.data(), 1, ini.size(), f) != ini.size() || std::fclose(f) != 0)
            std::abort();
    }
    platform::ReloadDrives();
    bool rootsPlain = true;
    for (char l = 'A'; l <= 'Z'; ++l) {
        if (auto root = platform::DriveRoot(l); root && root->find('\\') != std::string::npos)
            rootsPlain = false;
    }
    platform::SetCurrentDirectory("C:\\");

    for (std::size_t n = 0; n < kMaxPaths && !paths.empty(); ++n) {
        const std::size_t end = paths.find('\n');
        CheckPath(paths.substr(0, end), rootsPlain);
        paths = end == std::string_view::npos ? std::string_view() : paths.substr(end + 1);
    }
    (void)platform::DosPathOf(box.Root().string());
    box.RestoreDrives();
    return 0;
}
