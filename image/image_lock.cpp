#include "image/image_lock.h"

#include <cerrno>
#include <random>
#include <utility>

#include "image/image_header.h"
#include "image/paths.h"

namespace {

// A new file that replaces the image is made under a name of its own in the image's directory,
// NAME~XXXXXX.$IM, and takes the image's name only once it is locked.
std::string ReplacementPath(const std::string& imagePath) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string suffix = "~";
    for (int i = 0; i < 6; ++i)
        suffix += kChars[random() % (sizeof kChars - 1)];
    const PathParts parts = SplitPath(imagePath);
    return MakePath(parts.drive, parts.dir, parts.base + suffix, CImageLock::kReplacementExt);
}

// True when the path names the very file open in file.
bool PathNames(const std::string& path, const platform::File& file) {
    platform::File atPath;
    return atPath.Open(path, platform::File::modeRead) && atPath.SameFileAs(file);
}

}  // namespace

CImageLock::CImageLock(CImageLock&& other) noexcept {
    m_file.Swap(other.m_file);
    m_path.swap(other.m_path);
    m_created = std::exchange(other.m_created, false);
    m_error = std::exchange(other.m_error, 0);
}

CImageLock& CImageLock::operator=(CImageLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_file.Swap(other.m_file);
        m_path.swap(other.m_path);
        m_created = std::exchange(other.m_created, false);
        m_error = std::exchange(other.m_error, 0);
    }
    return *this;
}

CImageLock CImageLock::Claim(std::string_view imagePath, bool create) {
    CImageLock lock;
    lock.Acquire(imagePath, create);
    return lock;
}

CImageLock::Result CImageLock::Status() const {
    if (Held())
        return Result::kLocked;
    return m_error == EAGAIN ? Result::kBusy : Result::kFailed;
}

CImageLock::Result CImageLock::Acquire(std::string_view imagePath, bool create) {
    using platform::File;
    Release();
    const std::string path(imagePath);
    // The file locked may have left the path meanwhile: replaced by a renewal, or removed by a
    // holder giving up an image it created. The lock is only worth the file the path names.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_error = 0;
        bool created = false;
        bool opened = false;
        if (create) {
            opened = m_file.Open(path, File::modeReadWrite | File::modeCreateNew, &m_error);
            created = opened;
        }
        if (!opened && (!create || m_error == EEXIST))
            opened = m_file.Open(path, File::modeReadWrite, &m_error);
        if (!opened) {
            // Removed between the two opens: look again.
            if (create && m_error == ENOENT)
                continue;
            return Result::kFailed;
        }
        int error = 0;
        if (!m_file.TryLock(&error)) {
            // Even a file created just now may have been locked by another in between: it is
            // theirs.
            m_file.Abort();
            m_error = error;
            return error == EAGAIN ? Result::kBusy : Result::kFailed;
        }
        if (PathNames(path, m_file)) {
            m_path = path;
            m_created = created;
            return Result::kLocked;
        }
        m_file.Abort();
    }
    // The path kept changing under us: others are at work on it.
    m_error = EAGAIN;
    return Result::kBusy;
}

CImageLock::Result CImageLock::Renew(const std::function<bool(platform::File&, int*)>& fill) {
    using platform::File;
    if (!Held()) {
        m_error = EBADF;
        return Result::kFailed;
    }
    m_error = 0;
    File fresh;
    std::string temporary;
    for (int attempt = 0; attempt < 20 && !fresh.IsOpen(); ++attempt) {
        temporary = ReplacementPath(m_path);
        if (!fresh.Open(temporary, File::modeReadWrite | File::modeCreateNew, &m_error) &&
            m_error != EEXIST)
            return Result::kFailed;
    }
    if (!fresh.IsOpen())
        return Result::kFailed;
    auto drop = [&] {
        fresh.Abort();
        try {
            File::Remove(temporary);
        } catch (const platform::FileException&) {
        }
    };
    // Nobody else knows the name, so the lock cannot be busy; a file system without locks can
    // refuse it.
    if (!fresh.TryLock(&m_error)) {
        drop();
        return Result::kFailed;
    }
    if (fill && !fill(fresh, &m_error)) {
        drop();
        return Result::kFailed;
    }
    // The path names the old file, locked, until it names the new one, locked.
    try {
        File::Replace(temporary, m_path);
    } catch (const platform::FileException& e) {
        m_error = e.OsError();
        drop();
        return Result::kFailed;
    }
    m_file.Swap(fresh);
    fresh.Abort();
    m_created = true;
    return Result::kLocked;
}

bool CImageLock::Empty() const {
    try {
        return Held() && m_file.GetLength() == 0;
    } catch (const platform::FileException&) {
        return false;
    }
}

void CImageLock::Release() {
    if (!m_file.IsOpen())
        return;
    // An image created here for the lock and never given its header is not left behind; it is
    // removed while the lock still keeps others from starting on it.
    try {
        if (m_created && m_file.GetLength() < ImageHeader::kSize && PathNames(m_path, m_file))
            platform::File::Remove(m_path);
    } catch (const platform::FileException&) {
        // Left as it is: an empty file that nothing reads as an image.
    }
    m_file.Abort();
    m_created = false;
    m_path.clear();
}

bool CImageLock::IsLocked(std::string_view imagePath) {
    platform::File file;
    return file.Open(imagePath, platform::File::modeRead) && file.LockedElsewhere();
}
