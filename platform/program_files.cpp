/*
 * Reads the running executable's link, steps from its folder to a sibling one and falls back to
 * the executable's folder; each call asks the file system again, as nothing is kept.
 */
#include "platform/program_files.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

std::string BesideOrOwn(const char* sub) {
    const std::string exe = ExecutableDirectory();
    if (exe.empty())
        return exe;
    // An executable in /opt/z/bin gives /opt/z/lib/zelto for "lib".
    const std::filesystem::path dir = std::filesystem::path(exe).parent_path() / sub / "zelto";
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir.string() : exe;
}

}  // namespace

std::string ExecutableDirectory() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path().string();
}

std::string ProgramLibraryDirectory() {
    return BesideOrOwn("lib");
}

std::string ProgramDataDirectory() {
    return BesideOrOwn("share");
}

}  // namespace platform
