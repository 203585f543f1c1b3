/*
 * Keeps one Unix descriptor per object and does all file work through it. Opening by name first
 * drops what the object held, then settles the host path and meets in OpenAt, which translates the
 * mode bits and ends in OpenRegularHostFile, directly or by way of CreateReplacing. The paths are
 * stored only once a descriptor is there. Transfer and position methods check the descriptor and
 * throw through Fail, while opening and locking return false with an error code.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_path.h"

namespace platform {

// The base class is built first, so the message copies the path before it is moved into m_path.
FileException::FileException(int osError, std::string path)
    : std::runtime_error(path + ": " + std::strerror(osError)),
      m_osError(osError),
      m_path(std::move(path)) {}

File::~File() {
    Abort();
}

int OpenRegularHostFile(const std::string& hostPath, int flags, int* osError) {
    int fd;
    do {
        // O_NONBLOCK keeps the open itself from waiting on a FIFO. The type is checked on the
        // descriptor and not on the name, so the answer belongs to the very file that was opened.
        fd = ::open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *osError = errno;
        return -1;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = kNotRegularFile;
    // Reads and writes of a regular file may block as usual.
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error) {
        ::close(fd);
        *osError = error;
        return -1;
    }
    return fd;
}

namespace {

// A file that replaces another is a new one: the old name is unlinked and the file created
// exclusively, so that a hard link planted under the name keeps what it holds. Anything but a
// regular file there is left alone for the usual open to refuse.
int CreateReplacing(const std::string& hostPath, int flags, int* osError) {
    // Each round removes the name and creates it exclusively; EEXIST means the name was taken
    // again in between. After eight such rounds that EEXIST stays in *osError as the result.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat st {};
        if (::lstat(hostPath.c_str(), &st) == 0) {
            // A file this user may not write stays refused as before (EACCES).
            if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS))
                return OpenRegularHostFile(hostPath, flags, osError);
            if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) {
                *osError = errno;
                return -1;
            }
        }
        // A file created with O_EXCL is new and empty, so O_TRUNC has nothing to do.
        const int fd = OpenRegularHostFile(hostPath, (flags & ~O_TRUNC) | O_EXCL, osError);
        // Another file put there in between is replaced in turn.
        if (fd >= 0 || *osError != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

// The old file is closed before the path is looked up, so it is gone even when this open fails.
bool File::Open(std::string_view dosPath, unsigned mode, int* osError) {
    Abort();
    auto host = HostPathOf(dosPath);
    if (!host) {
        if (osError)
            *osError = ENOENT;
        return false;
    }
    return OpenAt(std::string(dosPath), std::move(*host), mode, osError);
}

bool File::OpenHost(std::string_view hostPath, unsigned mode, int* osError) {
    Abort();
    // An embedded NUL would end the name early in c_str(), and a different file would be opened.
    if (hostPath.empty() || hostPath.find('\0') != std::string_view::npos) {
        if (osError)
            *osError = ENOENT;
        return false;
    }
    return OpenAt(std::string(hostPath), std::string(hostPath), mode, osError);
}

bool File::OpenAt(std::string path, std::string host, unsigned mode, int* osError) {
    int flags = 0;
    switch (mode & 0x3) {
        case modeWrite:
            flags |= O_WRONLY;
            break;
        case modeReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
    }
    // modeWrite with modeCreate (0x1001) gives O_WRONLY, O_CREAT and O_TRUNC and replaces the
    // file. Adding modeKeep (0x5001) drops O_TRUNC and opens an existing file in place.
    // modeCreateNew overrides both.
    const bool replace = (mode & modeCreate) && !(mode & (modeCreateNew | modeKeep));
    if (mode & modeCreateNew)
        flags |= O_CREAT | O_EXCL;
    else if (mode & modeCreate)
        flags |= (mode & modeKeep) ? O_CREAT : O_CREAT | O_TRUNC;
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT))
        flags |= O_NOFOLLOW;
    int error = 0;
    const int fd =
        replace ? CreateReplacing(host, flags, &error) : OpenRegularHostFile(host, flags, &error);
    if (fd < 0) {
        if (osError)
            *osError = error;
        return false;
    }
    m_fd = fd;
    m_dosPath = std::move(path);
    m_hostPath = std::move(host);
    return true;
}

bool File::OpenDuplicate(const File& other, int* osError) {
    Abort();
    // The duplicate shares the open file description, and with it a lock from TryLock, which then
    // lasts until both descriptors are closed.
    const int fd = other.m_fd < 0 ? -1 : ::fcntl(other.m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        if (osError)
            *osError = other.m_fd < 0 ? EBADF : errno;
        return false;
    }
    m_fd = fd;
    m_dosPath = other.m_dosPath;
    m_hostPath = other.m_hostPath;
    return true;
}

void File::Close() {
    if (m_fd < 0)
        return;
    int fd = m_fd;
    // Cleared before the call, so that the object counts as closed when Fail throws and the
    // destructor does not close the same number again, which another open may own by then.
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
}

void File::Abort() noexcept {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void File::Fail(int osError) const {
    throw FileException(osError, m_dosPath);
}

std::size_t File::Read(void* buffer, std::size_t n) {
    if (m_fd < 0)
        Fail(EBADF);
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One read may deliver less than asked, so only a zero result counts as the end. With n = 100
    // and 60 bytes left, the loop gets 60, then 0, and returns 60.
    while (done < n) {
        ssize_t r = ::read(m_fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void File::Write(const void* buffer, std::size_t n) {
    if (m_fd < 0)
        Fail(EBADF);
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    // When a later round fails, the bytes of the earlier rounds stay written and the position has
    // moved.
    while (done < n) {
        ssize_t w = ::write(m_fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (w == 0)
            Fail(ENOSPC);
        done += static_cast<std::size_t>(w);
    }
}

std::uint64_t File::Seek(std::int64_t offset, SeekFrom from) {
    if (m_fd < 0)
        Fail(EBADF);
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (r < 0)
        Fail(errno);
    return static_cast<std::uint64_t>(r);
}

std::uint64_t File::GetPosition() const {
    if (m_fd < 0)
        Fail(EBADF);
    off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    if (r < 0)
        Fail(errno);
    return static_cast<std::uint64_t>(r);
}

std::uint64_t File::GetLength() const {
    if (m_fd < 0)
        Fail(EBADF);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        Fail(errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::Flush() {
    if (m_fd < 0)
        Fail(EBADF);
    // EINVAL says that the file does not support syncing, which is not treated as an error.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        Fail(errno);
}

void File::Allocate(std::uint64_t n) {
    if (m_fd < 0)
        Fail(EBADF);
    int r;
    do {
        // posix_fallocate returns its error instead of setting errno. It refuses a length of 0
        // with EINVAL, so n must be at least 1.
        r = ::posix_fallocate(m_fd, 0, static_cast<off_t>(n));
    } while (r == EINTR);
    if (r != 0)
        Fail(r);
}

bool File::SameFileAs(const File& other) const {
    struct stat a {
    }, b{};
    // Inode numbers are unique only within a device, so both must match. A closed object or a
    // failed fstat gives false.
    return m_fd >= 0 && other.m_fd >= 0 && ::fstat(m_fd, &a) == 0 && ::fstat(other.m_fd, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

struct flock WholeFile(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    l.l_pid = 0;  // open-file-description locks want 0 here
    return l;
}

}  // namespace

bool File::TryLock(int* osError) {
    // Open-file-description locks: classic record locks belong to the process and vanish when it
    // closes any descriptor of the file, which the window and the readers do all the time.
    struct flock l = WholeFile(F_WRLCK);
    int r;
    do {
        r = ::fcntl(m_fd, F_OFD_SETLK, &l);
    } while (r != 0 && errno == EINTR);
    if (r == 0)
        return true;
    // A conflicting lock may be reported as EACCES or EAGAIN; callers see EAGAIN for both.
    if (osError)
        *osError = errno == EACCES ? EAGAIN : errno;
    return false;
}

bool File::LockedElsewhere() const {
    struct flock l = WholeFile(F_WRLCK);
    // The query overwrites l with a conflicting lock, or sets F_UNLCK when there is none. Asking
    // about a write lock finds read locks too, while this object's own lock does not conflict.
    return m_fd >= 0 && ::fcntl(m_fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

void File::Remove(std::string_view dosPath) {
    auto host = HostPathOf(dosPath);
    if (!host)
        throw FileException(ENOENT, std::string(dosPath));
    if (::unlink(host->c_str()) != 0)
        throw FileException(errno, std::string(dosPath));
}

bool File::Exists(std::string_view dosPath) {
    auto host = HostPathOf(dosPath);
    struct stat st {};
    return host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void File::Replace(std::string_view fromDosPath, std::string_view toDosPath) {
    auto from = HostPathOf(fromDosPath);
    auto to = HostPathOf(toDosPath);
    if (!from || !to)
        throw FileException(ENOENT, std::string(toDosPath));
    if (::rename(from->c_str(), to->c_str()) != 0)
        throw FileException(errno, std::string(toDosPath));
    // Syncing the directory makes the new name durable: "/a/b" gives "/a", "/b" gives "/" and "b"
    // gives ".". The rename is already done here, so a failure to open or sync is not raised.
    const auto slash = to->rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : to->substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace platform
