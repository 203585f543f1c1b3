/*
 * Checks that File opens regular files only and never waits on anything else, that writing cannot
 * reach a file through a link, and that a lock holds against other opens. Each test makes its own
 * TempDir, plants files, links, FIFOs or sockets with the standard library or system calls, and
 * then goes through File by a DOS name or a host path. A refused open reports its reason through
 * the optional error pointer, as an errno value or kNotRegularFile. The last test asks the same
 * patience of the settings reader.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "support/fifo_unblocker.h"
#include "support/temp_dir.h"

using platform::File;
using testing_support::FifoUnblocker;
using testing_support::TempDir;

namespace {

// Reads with a plain stream, so the check does not depend on the class under test. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(File, OnlyRegularFilesOpenAndNothingWaits) {
    TempDir t;
    const auto dir = t.OnC("IMG");
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "PIPE.ZIM").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "SUB.ZIM");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = (dir / "SOCK.ZIM").string();
    // The path field of a socket address is a small fixed array. A long temporary directory fails
    // here instead of running past it in the copy, and the strict comparison leaves room for the
    // final zero.
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    // Binding is what creates the socket file; nobody needs to listen on it.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // A FIFO opened for writing without a reader, or a socket, fails in open itself (ENXIO).
    struct Case {
        const char* name;
        int expected, orElse;
    } cases[] = {
        {"PIPE.ZIM", platform::kNotRegularFile, ENXIO},
        {"SUB.ZIM", EISDIR, EISDIR},
        {"SOCK.ZIM", ENXIO, ENXIO},
    };
    // Reading, reading and writing, creating afresh, and creating while keeping the content: each
    // takes its own way through open, and none may accept or wait for the entries above.
    const unsigned modes[] = {File::modeRead, File::modeReadWrite,
                              File::modeWrite | File::modeCreate,
                              File::modeReadWrite | File::modeCreate | File::modeKeep};
    // Must exist before the first open below, since a blocking open of a FIFO with nobody at its
    // other end would not return.
    FifoUnblocker unblock(dir / "PIPE.ZIM");
    for (const Case& c : cases) {
        for (unsigned mode : modes) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            File f;
            int error = 0;
            EXPECT_FALSE(f.Open(std::string("C:\\IMG\\") + c.name, mode, &error));
            EXPECT_FALSE(f.IsOpen());
            EXPECT_TRUE(error == c.expected || error == c.orElse) << error;
        }
    }
    ::close(s);
}

// Mixed.dsc and MIXED.DSC differ only in case, so each must open under exactly the name given,
// with its own text as proof. A backslash in a name stays a plain character.
TEST(File, AHostPathOpensAsItIsGivenWhereNoDriveReachesIt) {
    TempDir t;
    // No Z: drive: nothing outside C: has a DOS name.
    std::ofstream(t.Path() / "config" / "zelto" / "zelto.ini") << "[Drives]\nZ=\n";
    // The settings were written after the TempDir was made, so they count only once the drives are
    // loaded again.
    platform::ReloadDrives();
    const auto dir = t.Path() / "host";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "back\\slash.dsc") << "one";
    std::ofstream(dir / "Mixed.dsc") << "two";
    std::ofstream(dir / "MIXED.DSC") << "three";
    std::filesystem::create_symlink(dir / "Mixed.dsc", dir / "link.dsc");
    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {{"back\\slash.dsc", "one"}, {"Mixed.dsc", "two"}, {"MIXED.DSC", "three"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = (dir / c.name).string();
        File f;
        ASSERT_TRUE(f.OpenHost(host, File::modeRead));
        EXPECT_EQ(f.FilePath(), host);
        EXPECT_EQ(f.HostFilePath(), host);
        char buf[8] = {};
        // Read runs before the string is built, because its result is an argument, so the string
        // copies the bytes just read.
        EXPECT_EQ(std::string(buf, f.Read(buf, sizeof buf)), c.text);
        // No drive reaches the file, so its DOS name is empty and opening by that name fails.
        EXPECT_FALSE(File().Open(platform::DosPathOf(host), File::modeRead));
    }
    // The same refusals as by a DOS path: no write through a link, nothing but a regular file.
    File f;
    // Shared by the three refusals below; each check looks at what the call just before it stored.
    int error = 0;
    EXPECT_FALSE(f.OpenHost((dir / "link.dsc").string(), File::modeWrite, &error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_FALSE(f.OpenHost(dir.string(), File::modeRead, &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(f.OpenHost("", File::modeRead, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(ReadText(dir / "Mixed.dsc"), "two");
}

// The folder C:\IMG and a precious file outside the drive that links planted in it reach.
struct OutsideFile {
    // Must stay the first member: the two paths below are computed from it, and members are
    // initialised in the order of declaration.
    TempDir t;
    std::filesystem::path dir = t.OnC("IMG");
    std::filesystem::path outside = t.Path() / "outside.txt";
    OutsideFile() {
        std::filesystem::create_directories(dir);
        std::ofstream(outside) << "precious";
    }
};

// One link leads to an existing file and the other to nothing. Following the first could destroy
// the outside text, and following the second with a creating mode would make a new file outside
// the drive.
TEST(File, WritesNeverFollowALinkAndReadsMay) {
    OutsideFile o;
    const TempDir& t = o.t;
    const auto& dir = o.dir;
    const auto& outside = o.outside;
    std::filesystem::create_symlink(outside, dir / "EVIL.ZIM");
    std::filesystem::create_symlink(t.Path() / "missing.txt", dir / "DANGLE.ZIM");

    const unsigned writes[] = {File::modeWrite | File::modeCreate, File::modeReadWrite,
                               File::modeWrite, File::modeReadWrite | File::modeCreateNew,
                               File::modeReadWrite | File::modeCreate | File::modeKeep};
    for (unsigned mode : writes) {
        SCOPED_TRACE(mode);
        for (const char* name : {"C:\\IMG\\EVIL.ZIM", "C:\\IMG\\DANGLE.ZIM"}) {
            File f;
            int error = 0;
            EXPECT_FALSE(f.Open(name, mode, &error)) << name;
            // Exclusive creation reports EEXIST for any entry already there, a link included; a
            // refusal to follow the link gives ELOOP.
            EXPECT_TRUE(error == ELOOP || error == EEXIST) << error;
        }
    }
    EXPECT_EQ(ReadText(outside), "precious");
    // The file at the end of the dangling link must not have come into being.
    EXPECT_FALSE(std::filesystem::exists(t.Path() / "missing.txt"));

    // A link to a regular file may be read: reading changes nothing.
    File f;
    ASSERT_TRUE(f.Open("C:\\IMG\\EVIL.ZIM", File::modeRead));
    char buf[8];
    // The buffer holds exactly the eight letters of "precious".
    EXPECT_EQ(f.Read(buf, sizeof buf), 8u);
}

// A hard link shares its content with the outside file, so emptying it in place would destroy that
// too. Creating must put a new file under the name instead.
TEST(File, CreatingReplacesTheFileAndLeavesItsHardLinksAlone) {
    OutsideFile o;
    const auto& dir = o.dir;
    const auto& outside = o.outside;
    // Under the name as written and in other letters, which the name matches too.
    for (const char* planted : {"LINK.BMP", "link.bmp"}) {
        SCOPED_TRACE(planted);
        std::filesystem::create_hard_link(outside, dir / planted);
        File f;
        ASSERT_TRUE(f.Open("C:\\IMG\\LINK.BMP", File::modeWrite | File::modeCreate));
        f.Write("new", 3);
        f.Close();
        // For link.bmp the text has to appear under the lower-case name on disk, although LINK.BMP
        // was asked for.
        EXPECT_EQ(ReadText(dir / planted), "new");
        // The planted name and outside.txt made two links to one file; a count of 1 shows that the
        // name now has a file of its own.
        EXPECT_EQ(std::filesystem::hard_link_count(dir / planted), 1u);
        // Cleared so that the next round finds a single candidate for the name.
        std::filesystem::remove(dir / planted);
    }
    EXPECT_EQ(ReadText(outside), "precious");
}

TEST(File, CreateNewNeverTakesAnExistingFile) {
    TempDir t;
    std::filesystem::create_directories(t.OnC("IMG"));
    File a, b;
    ASSERT_TRUE(a.Open("C:\\IMG\\T.$CT", File::modeReadWrite | File::modeCreateNew));
    int error = 0;
    EXPECT_FALSE(b.Open("C:\\IMG\\T.$CT", File::modeReadWrite | File::modeCreateNew, &error));
    EXPECT_EQ(error, EEXIST);
    // The new file is empty, so its whole length comes from Allocate.
    a.Allocate(20738);
    EXPECT_EQ(a.GetLength(), 20738u);
}

// The lock is the open file's: other opens and closes of the same file in this process keep it,
// and a second process cannot take it.
TEST(File, LockSurvivesOtherOpensAndHoldsAgainstAnotherProcess) {
    TempDir t;
    std::filesystem::create_directories(t.OnC("IMG"));
    const std::string path = "C:\\IMG\\A.ZIM";
    File holder;
    ASSERT_TRUE(holder.Open(path, File::modeReadWrite | File::modeCreate));
    ASSERT_TRUE(holder.TryLock());
    {
        File reader;
        ASSERT_TRUE(reader.Open(path, File::modeRead));
        EXPECT_TRUE(reader.LockedElsewhere());
        // Closing any descriptor of a file drops the classic record locks that the process holds
        // on it. The failed TryLock below shows that this lock survives such a close.
        reader.Close();
        File writer;
        ASSERT_TRUE(writer.Open(path, File::modeReadWrite));
        int error = 0;
        EXPECT_FALSE(writer.TryLock(&error));
        EXPECT_EQ(error, EAGAIN);
    }
    // Resolved before the fork, so the child only has to make system calls.
    const std::string host = *platform::HostPathOf(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(host.c_str(), O_RDWR);
        // Zeroed, so start and length are 0, which means the whole file, and the process id is 0,
        // as an open-file lock requires.
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        // A classic record lock too: any kind of lock of another process must fail.
        const bool ofd = ::fcntl(fd, F_OFD_SETLK, &l) == 0;
        const bool classic = ::fcntl(fd, F_SETLK, &l) == 0;
        ::_exit(ofd || classic ? 1 : 0);
    }
    // The child exits with 0 only if both kinds of lock were refused.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The child inherited this open file and could have kept its lock alive, but it has already
    // been waited for. After the close the lock is free to take.
    holder.Close();
    File next;
    ASSERT_TRUE(next.Open(path, File::modeReadWrite));
    EXPECT_TRUE(next.TryLock());
}

// Both readers must give up on the FIFO and return the caller's default, 60 or "dflt", as if there
// were no settings.
TEST(Profile, AFifoInPlaceOfTheSettingsIsRefusedAtOnce) {
    TempDir t;
    const auto ini = t.Path() / "config" / "zelto" / "zelto.ini";
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    FifoUnblocker unblock(ini);
    EXPECT_EQ(platform::GetPrivateProfileInt("Compute", "checkpoint", 60, "zelto.ini"), 60);
    EXPECT_EQ(platform::GetPrivateProfileString("Image", "path", "dflt", 32, "zelto.ini"), "dflt");
}
