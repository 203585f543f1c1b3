// A fresh directory for one test, mapped as drive C: so that DOS paths like C:\ZELTO\MAIN.ZIM
// land inside it. Removed with everything in it at the end of the test.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_path.h"

namespace testing_support {

// TMPDIR pointed at a folder of the test's own for as long as it lives, so that what the program
// and its child processes put in the temporary directory is the test's alone to see, and files
// other runs left there change nothing. The previous value comes back at the end.
class OwnTmpdir {
  public:
    explicit OwnTmpdir(const std::filesystem::path& dir) {
        if (const char* old = std::getenv("TMPDIR")) {
            m_had = true;
            m_old = old;
        }
        std::filesystem::create_directories(dir);
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~OwnTmpdir() {
        if (m_had)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    OwnTmpdir(const OwnTmpdir&) = delete;
    OwnTmpdir& operator=(const OwnTmpdir&) = delete;

  private:
    bool m_had = false;
    std::string m_old;
};

// The names of the files in a folder, sorted: what a test compares with what should be there.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own below the temporary directory, named from the template's prefix.
inline std::filesystem::path MakeOwnFolder(const char* prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    return tmpl;
}

class TempDir {
  public:
    TempDir() : m_path(MakeOwnFolder("zelto-test-")), m_tmpdir(m_path / "tmp") {
        setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_path / "state").c_str(), 1);
        std::filesystem::create_directories(m_path / "data" / "zelto" / "c");
        std::filesystem::create_directories(m_path / "config" / "zelto");
        platform::ReloadDrives();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The test's own temporary directory (TMPDIR while the test runs).
    std::filesystem::path Tmp() const { return m_path / "tmp"; }
    // Host directory behind drive C:.
    std::filesystem::path DriveC() const { return m_path / "data" / "zelto" / "c"; }
    // Host path of "C:\rel" (rel with '/' separators).
    std::filesystem::path OnC(const std::string& rel) const { return DriveC() / rel; }

  private:
    std::filesystem::path m_path;
    OwnTmpdir m_tmpdir;
};

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
