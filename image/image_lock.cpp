#include "image/image_lock.h"

#include <cerrno>

#include "image/image_header.h"

CImageLock::Result CImageLock::Acquire(std::string_view imagePath, bool create) {
    using platform::File;
    Release();
    m_error = 0;
    bool created = false;
    bool opened = false;
    if (create) {
        opened = m_file.Open(imagePath, File::modeReadWrite | File::modeCreateNew, &m_error);
        created = opened;
    }
    if (!opened && (!create || m_error == EEXIST))
        opened = m_file.Open(imagePath, File::modeReadWrite, &m_error);
    if (!opened)
        return Result::kFailed;
    int error = 0;
    if (!m_file.TryLock(&error)) {
        // Even a file created just now may have been locked by another in between: it is theirs.
        m_file.Abort();
        m_error = error;
        return error == EAGAIN ? Result::kBusy : Result::kFailed;
    }
    m_path = std::string(imagePath);
    m_created = created;
    return Result::kLocked;
}

CImageLock::Result CImageLock::Renew() {
    using platform::File;
    if (!Held()) {
        m_error = EBADF;
        return Result::kFailed;
    }
    File fresh;
    if (!fresh.Open(m_path, File::modeReadWrite | File::modeCreate, &m_error))
        return Result::kFailed;
    int error = 0;
    if (!fresh.TryLock(&error)) {
        m_error = error;
        return error == EAGAIN ? Result::kBusy : Result::kFailed;
    }
    // The old file's lock goes with its descriptor; the new one holds from here.
    m_file.Swap(fresh);
    fresh.Abort();
    m_created = true;
    return Result::kLocked;
}

void CImageLock::Release() {
    if (!m_file.IsOpen())
        return;
    // An image created here for the lock and never given its header is not left behind; it is
    // removed while the lock still keeps others from starting on it.
    try {
        if (m_created && m_file.GetLength() < ImageHeader::kSize) {
            platform::File atPath;
            if (atPath.Open(m_path, platform::File::modeRead) && atPath.SameFileAs(m_file)) {
                atPath.Abort();
                platform::File::Remove(m_path);
            }
        }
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
