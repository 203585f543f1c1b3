/*
 * Builds a scratch directory tree under the system's temporary directory and points the
 * environment at it before the drive table is read. The first Get makes the tree and the static
 * object's destructor deletes it. Between inputs, Reset clears files only, while RestoreDrives
 * also rereads the drives.
 */
#include "sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/dos_path.h"

namespace fuzz {

Sandbox& Sandbox::Get() {
    static Sandbox sandbox;
    return sandbox;
}

Sandbox::Sandbox() {
    // mkdtemp overwrites the six X's in place, so tmpl then holds the real name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelto-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    m_root = tmpl;
    std::filesystem::create_directories(DriveC());
    std::filesystem::create_directories(ConfigDir());
    std::filesystem::create_directories(WorkDir());
    ::setenv("HOME", m_root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    platform::ReloadDrives();
}

Sandbox::~Sandbox() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

void Sandbox::WriteWork(std::string_view name, const std::uint8_t* data, std::size_t size) const {
    std::ofstream out(WorkDir() / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed open is caught here too, because the stream is already in a failed state.
    if (!out) {
        std::perror("writing a fuzz input");
        std::abort();
    }
}

void Sandbox::Reset() const {
    std::error_code ec;
    std::filesystem::remove_all(WorkDir(), ec);
    // Put back at once because WriteWork creates no directories.
    std::filesystem::create_directories(WorkDir());
    std::filesystem::remove(ConfigDir() / "zelto.ini", ec);
}

}  // namespace fuzz

namespace fuzz {

void Sandbox::RestoreDrives() const {
    std::error_code ec;
    std::filesystem::remove(ConfigDir() / "zelto.ini", ec);
    platform::ReloadDrives();
}

}  // namespace fuzz
