#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "image/image_file.h"
#include "image/image_lock.h"
#include "support/temp_dir.h"

using testing_support::TempDir;
using Result = CImageLock::Result;

namespace {

// What another process finds when it asks for the lock of path: 0 free, 1 busy, 2 failed.
int LockInChild(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        CImageLock other;
        const bool busyAsked = CImageLock::IsLocked(path);
        const Result r = other.Acquire(path, false);
        ::_exit(r == Result::kLocked ? (busyAsked ? 3 : 0) : r == Result::kBusy ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CImageLock, OneHolderAtATimeAcrossProcessesWhateverElseOpensTheImage) {
    TempDir t;
    std::filesystem::create_directories(t.OnC("IMG"));
    const std::string path = "C:\\IMG\\TOWER.ZIM";
    CImageLock lock;
    ASSERT_EQ(lock.Acquire(path, true), Result::kLocked);
    EXPECT_TRUE(CImageLock::IsLocked(path));

    // The window shows the image while it is computed: its opens and closes keep the lock.
    for (int i = 0; i < 2; ++i) {
        CImageFile view;
        view.SetPath(path);
        view.OpenForRead();
        view.Close();
    }
    EXPECT_EQ(LockInChild(path), 1);
    CImageLock second;
    EXPECT_EQ(second.Acquire(path, true), Result::kBusy);

    lock.Release();
    EXPECT_FALSE(CImageLock::IsLocked(path));
    // Created for the lock and never written: not left behind.
    EXPECT_FALSE(std::filesystem::exists(t.OnC("IMG/TOWER.ZIM")));
    EXPECT_EQ(LockInChild(path), 2);  // no such image any more
}

TEST(CImageLock, AnExistingImageIsKeptWholeAndOnlyRegularFilesAreLocked) {
    TempDir t;
    const auto dir = t.OnC("IMG");
    std::filesystem::create_directories(dir);
    testing_support::WriteBytes(dir / "OLD.ZIM", {1, 2, 3});
    {
        CImageLock lock;
        ASSERT_EQ(lock.Acquire("C:\\IMG\\OLD.ZIM", true), Result::kLocked);
        EXPECT_EQ(LockInChild("C:\\IMG\\OLD.ZIM"), 1);
    }
    EXPECT_EQ(testing_support::ReadBytes(dir / "OLD.ZIM").size(), 3u);
    EXPECT_EQ(LockInChild("C:\\IMG\\OLD.ZIM"), 0);

    ASSERT_EQ(::mkfifo((dir / "PIPE.ZIM").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "OLD.ZIM", dir / "LINK.ZIM");
    for (const char* name : {"C:\\IMG\\PIPE.ZIM", "C:\\IMG\\LINK.ZIM"}) {
        CImageLock lock;
        EXPECT_EQ(lock.Acquire(name, true), Result::kFailed) << name;
        EXPECT_NE(lock.OsError(), 0);
    }
}
