// The lock that makes one process at a time the computer of an image: an exclusive record lock on
// the image file itself, held from before any file of the image is written until its computation
// stops or ends. Two windows, a window and zelto-render, or two cluster tasks sharing an image
// directory over NFS can then never write one image together.
//
// The lock belongs to this object's own open of the image file (an open-file-description lock),
// so the window opening, reading and closing the same image for display never drops it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/file.h"

class CImageLock {
  public:
    enum class Result {
        kLocked,  // this object holds the lock now
        kBusy,    // another computation holds it
        kFailed,  // the file cannot be opened or locked (see OsError)
    };

    // Extension of the file a renewal makes before it takes the image's name.
    static constexpr const char* kReplacementExt = "$IM";

    CImageLock() = default;
    CImageLock(const CImageLock&) = delete;
    CImageLock& operator=(const CImageLock&) = delete;
    // A lock moves with its value: the one moved from holds nothing.
    CImageLock(CImageLock&& other) noexcept;
    CImageLock& operator=(CImageLock&& other) noexcept;
    ~CImageLock() { Release(); }

    // The lock of the image a DOS path names, taken as Acquire takes it; Status says how that
    // went. The one way a computation claims its image.
    static CImageLock Claim(std::string_view imagePath, bool create = true);
    // kLocked while held; else why the last Acquire or Claim did not take it.
    Result Status() const;

    // Takes the lock of the image file a DOS path names, releasing any lock held before. With
    // create, a missing file is created empty (and removed again by Release when it is still
    // empty then); an existing file is never truncated. Never through a symbolic link, never on
    // anything but a regular file. Held only when the path still names the file locked once the
    // lock is taken (another may have replaced or removed it); kBusy when it keeps changing.
    Result Acquire(std::string_view imagePath, bool create);
    // Replaces the locked file by a new one under the same name and takes the lock of the new
    // file (a computation starting over an existing image writes a file of its own, never into
    // one a hard link may share). The new file is made and locked under a name of its own in the
    // same directory, given what fill writes into it, and only then renamed over the path, so that
    // the path always names a locked file and never one without its header. When fill fails
    // (false, with *osError), or the new file cannot be made (kFailed with OsError), the old file
    // stays where it was, locked, and nothing is left behind.
    Result Renew(const std::function<bool(platform::File&, int*)>& fill = {});
    // True when the file held was created for this lock (by Acquire or Renew).
    bool Created() const { return Held() && m_created; }
    // True when the file held has nothing in it yet.
    bool Empty() const;
    // Gives the lock up. A file created for it and left shorter than an image header (a start
    // that failed) is removed first.
    void Release();
    bool Held() const { return m_file.IsOpen(); }
    // DOS path of the image held.
    const std::string& Path() const { return m_path; }
    int OsError() const { return m_error; }
    // True when the lock is held on the very file the other object has open (not on one that
    // replaced it at the same path meanwhile).
    bool Covers(const platform::File& file) const { return Held() && m_file.SameFileAs(file); }

    // True when some computation (of this process or another) holds the lock of the image file
    // a DOS path names; false when the file is missing or cannot be read.
    static bool IsLocked(std::string_view imagePath);

  private:
    platform::File m_file;
    std::string m_path;
    bool m_created = false;
    int m_error = 0;
};
