// The private directory every fuzz target works in. Drive C:, the XDG homes and HOME point into
// it, so a reader opens exactly the files an input was written to and never a file of the user's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

class Sandbox {
  public:
    // Made at the first call (environment set, drive table read again); removed at exit.
    static Sandbox& Get();

    const std::filesystem::path& Root() const { return m_root; }
    // Host directory behind drive C: (its default root under XDG_DATA_HOME).
    std::filesystem::path DriveC() const { return m_root / "data" / "zelto" / "c"; }
    // Host directory of the profile files (zelto.ini).
    std::filesystem::path ConfigDir() const { return m_root / "config" / "zelto"; }
    // The per-input work directory, C:\FZ\ as a DOS path.
    static constexpr std::string_view kWorkDrive = "C:";
    static constexpr std::string_view kWorkDir = "\\FZ\\";
    std::filesystem::path WorkDir() const { return DriveC() / "FZ"; }

    // Writes bytes as a file of the work directory.
    void WriteWork(std::string_view name, const std::uint8_t* data, std::size_t size) const;
    void WriteWork(std::string_view name, std::string_view text) const {
        WriteWork(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // Empties the work directory and removes zelto.ini, so that no input sees another's files.
    void Reset() const;
    // Removes zelto.ini and reads the drive table again: the default drives only.
    void RestoreDrives() const;

  private:
    Sandbox();
    ~Sandbox();

    std::filesystem::path m_root;
};

}  // namespace fuzz
