// Files by DOS path, with the error model the program's file work expects: opening reports failure
// as a result, reading and writing raise FileException carrying the operating system's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class FileException : public std::runtime_error {
  public:
    FileException(int osError, std::string path);
    // errno of the failing call (ENOSPC for a full disk, EFBIG past a size limit, ...).
    int OsError() const { return m_osError; }
    const std::string& Path() const { return m_path; }

  private:
    int m_osError;
    std::string m_path;
};

class File {
  public:
    enum Mode : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,  // create, truncating an existing file
    };
    enum SeekFrom { begin = 0, current = 1, end = 2 };

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    virtual ~File();

    // Opens the file a DOS path names (see dos_path.h). Returns false and leaves the object closed
    // on failure; *osError (when given) receives the error code.
    bool Open(std::string_view dosPath, unsigned mode, int* osError = nullptr);
    // Closes; raises FileException when the system reports an error on close.
    void Close();
    // Closes ignoring every error.
    void Abort() noexcept;

    // Reads up to n bytes at the current position; fewer only at the end of the file.
    std::size_t Read(void* buffer, std::size_t n);
    // Writes all n bytes at the current position or raises (a short write is ENOSPC).
    void Write(const void* buffer, std::size_t n);
    std::uint64_t Seek(std::int64_t offset, SeekFrom from);
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    std::uint64_t GetPosition() const;
    std::uint64_t GetLength() const;
    // Pushes written data to the device (fsync).
    void Flush();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& FilePath() const { return m_dosPath; }
    const std::string& HostFilePath() const { return m_hostPath; }

    // Deletes the file a DOS path names; raises FileException when it cannot.
    static void Remove(std::string_view dosPath);
    // True when the DOS path names an existing regular file.
    static bool Exists(std::string_view dosPath);
    // Renames a file over another (atomically, on the same file system) and makes the rename
    // durable; raises FileException when it cannot.
    static void Replace(std::string_view fromDosPath, std::string_view toDosPath);

  private:
    [[noreturn]] void Fail(int osError) const;

    int m_fd = -1;
    std::string m_dosPath;
    std::string m_hostPath;
};

}  // namespace platform
