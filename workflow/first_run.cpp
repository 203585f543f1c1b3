/*
 * Copies the seed images into a newly made image directory; an existing one, even empty, is left
 * alone.
 */
#include "workflow/first_run.h"

#include <filesystem>
#include <system_error>

#include "image/paths.h"
#include "platform/dos_path.h"
#include "platform/program_files.h"

namespace fs = std::filesystem;

std::string SeedDirectory() {
    const fs::path dir = fs::path(platform::ProgramDataDirectory()) / "seed";
    std::error_code ec;
    // MAIN.ZIM marks a usable seed; the error_code form answers false instead of throwing.
    if (fs::is_regular_file(dir / "MAIN.ZIM", ec))
        return dir.lexically_normal().string();
    return {};
}

bool InstallFirstRunImages(const ImageDirectory& images) {
    const auto host = platform::HostPathOf(images.PathOf("", ""));
    const std::string seed = SeedDirectory();
    std::error_code ec;
    if (!host || seed.empty() || fs::exists(*host, ec))
        return false;
    fs::create_directories(*host, ec);
    if (ec)
        return false;
    // Each copy overwrites ec and nothing reads it: true speaks for the directory alone.
    for (const char* name : {"MAIN.ZIM", "MAIN.CLR", "DEFAULT.CLR"}) {
        fs::copy_file(fs::path(seed) / name, fs::path(*host) / name, ec);
    }
    return true;
}
