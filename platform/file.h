// Files by DOS path, with the error model the program's file work expects: opening reports failure
// as a result, reading and writing raise FileException carrying the operating system's error code.
//
// Every open takes regular files only and never waits: a FIFO, a device or a socket planted under
// a program's file name is refused at once (kNotRegularFile), a directory with EISDIR. Opening for
// writing never follows a symbolic link in the last component (ELOOP), so a link planted in the
// image directory cannot redirect a write elsewhere; reading may go through a link to a regular
// file, which can change nothing.
//
// A file opened with modeCreate replaces the one under its name by a new file (the old name is
// unlinked, the new file created exclusively) rather than truncating it: a hard link planted under
// a name the program writes keeps what it holds.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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

// The error code of an open that found something other than a regular file.
inline constexpr int kNotRegularFile = EINVAL;

// Opens a host path with the given open(2) flags as File::Open does: with O_CLOEXEC, never waiting
// on a FIFO or device, and only a regular file (EISDIR for a directory, kNotRegularFile for
// anything else). Returns the descriptor, or -1 with *osError set.
int OpenRegularHostFile(const std::string& hostPath, int flags, int* osError);

class File {
  public:
    enum Mode : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,     // create a new file in place of an existing one (see below)
        modeCreateNew = 0x2000,  // create a file that does not exist yet (EEXIST otherwise)
        modeKeep = 0x4000,       // with modeCreate: create when missing, never truncate
    };
    enum SeekFrom { begin = 0, current = 1, end = 2 };

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    virtual ~File();

    // Opens the file a DOS path names (see dos_path.h). Returns false and leaves the object closed
    // on failure; *osError (when given) receives the error code.
    bool Open(std::string_view dosPath, unsigned mode, int* osError = nullptr);
    // The same for a host path, taken as it is: no drive, no case-insensitive match. For the
    // files a user names on a command line, which are the host's and not the program's; the
    // file's path (FilePath, and the path of its exceptions) is then that host path.
    bool OpenHost(std::string_view hostPath, unsigned mode, int* osError = nullptr);
    // Opens a second descriptor of the file another object has open (sharing its position);
    // false when that one is closed or the system refuses.
    bool OpenDuplicate(const File& other, int* osError = nullptr);
    // Closes; raises FileException when the system reports an error on close.
    void Close();
    // Closes ignoring every error.
    void Abort() noexcept;
    // Exchanges the open files (and paths) of the two objects.
    void Swap(File& other) noexcept {
        std::swap(m_fd, other.m_fd);
        m_dosPath.swap(other.m_dosPath);
        m_hostPath.swap(other.m_hostPath);
    }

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
    // Makes the file at least n bytes long with its blocks allocated, so that later writes within
    // them need no new space. Raises FileException (ENOSPC when the space is not there).
    void Allocate(std::uint64_t n);
    // True when both objects have the same file open (same device and inode).
    bool SameFileAs(const File& other) const;

    // Takes an exclusive lock on the whole file without waiting. The lock belongs to this open
    // file, not to the process: it holds until this object closes, whatever else the process
    // opens or closes of the same file, and another open of the file (in this process or another,
    // on this machine or, through NFS, another) cannot take it. False when another holds it
    // (*osError EAGAIN) or the file system has no locks; needs the file open for writing.
    bool TryLock(int* osError = nullptr);
    // True when another open file holds a lock on the file open here.
    bool LockedElsewhere() const;

    bool IsOpen() const { return m_fd >= 0; }
    // The path the file was opened by (a DOS path, or the host path OpenHost was given).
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
    bool OpenAt(std::string path, std::string host, unsigned mode, int* osError);
    [[noreturn]] void Fail(int osError) const;

    int m_fd = -1;
    std::string m_dosPath;
    std::string m_hostPath;
};

}  // namespace platform
