#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/image_header.h"
#include "image/image_lock.h"
#include "support/temp_dir.h"

using testing_support::FilesIn;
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

namespace {

bool WriteHeaderInto(platform::File& file, int* osError) {
    const std::vector<unsigned char> header(ImageHeader::kSize, 7);
    try {
        file.Write(header.data(), header.size());
    } catch (const platform::FileException& e) {
        *osError = e.OsError();
        return false;
    }
    return true;
}

}  // namespace

TEST(CImageLock, ARenewalTakesThePathOnlyWhenItsFileIsReady) {
    TempDir t;
    const auto dir = t.OnC("IMG");
    std::filesystem::create_directories(dir);
    const std::string path = "C:\\IMG\\OLD.ZIM";
    const std::vector<unsigned char> old(ImageHeader::kSize + 8, 3);
    testing_support::WriteBytes(dir / "OLD.ZIM", old);
    // A hard link planted under another name shares the old file.
    std::filesystem::create_hard_link(dir / "OLD.ZIM", dir / "SHARED");

    CImageLock lock;
    ASSERT_EQ(lock.Acquire(path, false), Result::kLocked);
    EXPECT_FALSE(lock.Created());
    // What fills the new file fails: the image that was there stays, still locked.
    const Result failed = lock.Renew([](platform::File&, int* osError) {
        *osError = ENOSPC;
        return false;
    });
    EXPECT_EQ(failed, Result::kFailed);
    EXPECT_EQ(lock.OsError(), ENOSPC);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(testing_support::ReadBytes(dir / "OLD.ZIM"), old);
    EXPECT_EQ(LockInChild(path), 1);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"OLD.ZIM", "SHARED"}));

    ASSERT_EQ(lock.Renew(WriteHeaderInto), Result::kLocked);
    EXPECT_TRUE(lock.Created());
    EXPECT_EQ(testing_support::ReadBytes(dir / "OLD.ZIM").size(), ImageHeader::kSize);
    EXPECT_EQ(testing_support::ReadBytes(dir / "SHARED"), old) << "the link keeps what it held";
    EXPECT_EQ(LockInChild(path), 1);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"OLD.ZIM", "SHARED"}));

    // Moved, a lock is the same lock; the value moved from holds nothing.
    CImageLock moved = std::move(lock);
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(moved.Held());
    EXPECT_EQ(LockInChild(path), 1);
    moved = CImageLock{};
    EXPECT_EQ(LockInChild(path), 0);
    // A renewed file with its header is an image: kept when the lock goes.
    EXPECT_EQ(testing_support::ReadBytes(dir / "OLD.ZIM").size(), ImageHeader::kSize);
}

TEST(CImageLock, ClaimSaysHowTheLockWent) {
    TempDir t;
    std::filesystem::create_directories(t.OnC("IMG"));
    const CImageLock first = CImageLock::Claim("C:\\IMG\\A.ZIM");
    EXPECT_EQ(first.Status(), Result::kLocked);
    EXPECT_EQ(CImageLock::Claim("C:\\IMG\\A.ZIM").Status(), Result::kBusy);
    const CImageLock missing = CImageLock::Claim("C:\\IMG\\B.ZIM", false);
    EXPECT_EQ(missing.Status(), Result::kFailed);
    EXPECT_EQ(missing.OsError(), ENOENT);
}

// Two processes take the image in turns and each renews it while it holds it, as computations
// starting over one image do. Never do both hold it, and the path never names a file without its
// header that nobody holds (nor nothing at all).
TEST(CImageLock, RenewalsAndAcquisitionsRacingNeverShareTheImageOrShowAnUnlockedFile) {
    TempDir t;
    const auto dir = t.OnC("IMG");
    std::filesystem::create_directories(dir);
    const std::string path = "C:\\IMG\\RACE.ZIM";
    testing_support::WriteBytes(dir / "RACE.ZIM", std::vector<unsigned char>(ImageHeader::kSize));

    struct Shared {
        std::atomic<int> holders;
        std::atomic<int> bothHeld;
        std::atomic<int> unlockedWithoutHeader;
        std::atomic<int> missing;
        std::atomic<int> renewals;
    };
    void* memory =
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    Shared* shared = new (memory) Shared{};

    auto contend = [&] {
        for (int round = 0; round < 1500; ++round) {
            CImageLock lock;
            if (lock.Acquire(path, false) == Result::kLocked) {
                if (shared->holders.fetch_add(1) != 0)
                    ++shared->bothHeld;
                if (lock.Renew(WriteHeaderInto) == Result::kLocked)
                    ++shared->renewals;
                shared->holders.fetch_sub(1);
                lock.Release();
                continue;
            }
            platform::File look;
            if (!look.Open(path, platform::File::modeRead)) {
                ++shared->missing;
                continue;
            }
            if (look.GetLength() < ImageHeader::kSize && !look.LockedElsewhere())
                ++shared->unlockedWithoutHeader;
        }
    };
    const pid_t child = ::fork();
    if (child == 0) {
        contend();
        ::_exit(0);
    }
    contend();
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(shared->bothHeld.load(), 0);
    EXPECT_EQ(shared->unlockedWithoutHeader.load(), 0);
    EXPECT_EQ(shared->missing.load(), 0);
    EXPECT_GT(shared->renewals.load(), 0);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"RACE.ZIM"}) << "no new file left behind";
    ::munmap(memory, sizeof(Shared));
}
