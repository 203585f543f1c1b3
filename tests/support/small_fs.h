// A small real file system for tests of a full disk: a tmpfs of a given size mounted on a fresh
// directory, unmounted and removed at the end. Needs root (CI runs as root); elsewhere the test
// skips with the reason.
#pragma once

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class SmallFileSystem {
  public:
    SmallFileSystem() = default;
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }

    // Mounts kib KiB on a new directory below parent, read-only if asked (a disk nothing can be
    // written to); an empty text when mounted, else why not.
    std::string Mount(const std::filesystem::path& parent, unsigned kib, bool readOnly = false) {
        if (::geteuid() != 0)
            return "mounting a small tmpfs needs root";
        std::filesystem::create_directories(parent);
        std::string tmpl = (parent / "smallfs-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            return std::string("mkdtemp: ") + std::strerror(errno);
        m_path = tmpl;
        if (readOnly)
            m_flags |= MS_RDONLY;
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", m_flags,
                    ("size=" + std::to_string(kib) + "k").c_str()) != 0)
            return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        m_mounted = true;
        return {};
    }
    // Makes it kib KiB large, keeping what it holds (to free space without deleting anything).
    bool Resize(unsigned kib) {
        return ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | m_flags,
                       ("size=" + std::to_string(kib) + "k").c_str()) == 0;
    }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    unsigned long m_flags = MS_NOSUID | MS_NODEV;
};

// A directory made read-only for everyone, root included, while the object lives: bind-mounted
// read-only onto itself. Files opened before keep being written; new files, renames and opens
// for writing through the directory fail with EROFS. Needs root, as a tmpfs does.
class ReadOnlyView {
  public:
    ReadOnlyView() = default;
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;
    ~ReadOnlyView() { Undo(); }

    // An empty text when the directory is read-only now, else why not.
    std::string Make(const std::filesystem::path& dir) {
        if (::geteuid() != 0)
            return "a read-only bind mount needs root";
        if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("cannot bind-mount here: ") + std::strerror(errno);
        m_path = dir;
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
            const std::string why =
                std::string("cannot make it read-only: ") + std::strerror(errno);
            Undo();
            return why;
        }
        return {};
    }
    // Writable again.
    void Undo() {
        if (!m_path.empty())
            ::umount2(m_path.c_str(), MNT_DETACH);
        m_path.clear();
    }

  private:
    std::filesystem::path m_path;
};

// Mounts one in a test body (Mount's arguments after parent), or skips the test with the reason.
#define ZELTO_MOUNT_SMALL_FS(fs, parent, ...)                      \
    do {                                                           \
        const std::string why = (fs).Mount((parent), __VA_ARGS__); \
        if (!why.empty())                                          \
            GTEST_SKIP() << why;                                   \
    } while (0)

}  // namespace testing_support
