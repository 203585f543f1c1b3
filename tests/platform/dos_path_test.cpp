/*
 * Checks the mapping between DOS names and host paths in both directions, and the drive table,
 * current directory and wildcard search that go with it, on real files in a temporary home. The
 * fixture builds the tree and adds D:, then a test adjusts drives, environment or current
 * directory and compares results with a table. Drive roots and the current directory are kept by
 * the library between calls, so relative names mean something only after a test has set the
 * directory. ReloadDrives builds that state again from the settings, the environment and the
 * process directory.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/temp_home.h"

namespace {

using platform::CurrentDirectory;
using platform::DosPathOf;
using platform::DriveRoot;
using platform::FindFirstFile;
using platform::HostPathOf;
using platform::ReloadDrives;
using platform::SetCurrentDirectory;
using platform::SetDriveRoot;

// C:\ZELTO holds an image, a colour file in mixed case and a directory; the C: root holds two
// names that differ only in case; D: is a second drive with its own MAIN.ZIM.
class DosPathTest : public TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        WriteFile("data/zelto/c/ZELTO/MAIN.ZIM", "");
        WriteFile("data/zelto/c/ZELTO/Colors.CLR", "");
        MakeDir("data/zelto/c/ZELTO/SUB");
        WriteFile("data/zelto/c/Exact", "");
        WriteFile("data/zelto/c/EXACT", "");
        WriteFile("d/MAIN.ZIM", "");
        // The letter is given in lower case, while the tests use both d: and D: for this drive:
        // letters match in either case.
        SetDriveRoot('d', At("d"));
    }
};

TEST_F(DosPathTest, HostPathOfMapsAbsoluteRelativeAndDriveRelativeNames) {
    ASSERT_TRUE(SetCurrentDirectory("C:\\ZELTO"));
    const std::string z = "data/zelto/c/ZELTO/";
    struct Case {
        const char* dos;
        std::optional<std::string> host;  // below the temporary directory; "/" for the host root
    } cases[] = {
        {"C:\\ZELTO\\MAIN.ZIM", z + "MAIN.ZIM"},
        {"c:/zelto\\main.zim", z + "MAIN.ZIM"},
        {"C:\\zelto\\colors.clr", z + "Colors.CLR"},
        {"C:\\ZELTO\\\\sub//.\\", z + "SUB"},
        {"C:\\zelto\\New\\main.zim", z + "New/main.zim"},
        {"C:\\..\\..\\zelto\\MAIN.ZIM", z + "MAIN.ZIM"},
        {"C:\\", "data/zelto/c"},
        {"C:\\Exact", "data/zelto/c/Exact"},
        {"C:\\EXACT", "data/zelto/c/EXACT"},
        {"C:\\exact", "data/zelto/c/EXACT"},
        {"main.zim", z + "MAIN.ZIM"},
        {"sub\\..\\..\\..\\..\\x", "data/zelto/c/x"},
        {"\\Main.zim", "data/zelto/c/Main.zim"},
        {"C:colors.clr", z + "Colors.CLR"},
        {"d:main.zim", "d/MAIN.ZIM"},
        {"D:\\", "d"},
        {"z:/", "/"},
        {"Q:\\MAIN.ZIM", std::nullopt},
        {"1:\\MAIN.ZIM", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        std::optional<std::string> want;
        // At puts the temporary directory in front of its argument, so the host root has to bypass
        // it.
        if (c.host)
            want = *c.host == "/" ? "/" : At(*c.host);
        EXPECT_EQ(HostPathOf(c.dos), want);
    }
}

// A drive key may carry a colon, and a slash at the end of its root is dropped. A relative root or
// an empty one leaves the letter without a drive, even Z:, which has a default.
TEST_F(DosPathTest, DrivesComeFromDefaultsAndTheDrivesSection) {
    EXPECT_EQ(DriveRoot('c'), CRoot());
    EXPECT_EQ(DriveRoot('Z'), "/");

    WriteFile("config/zelto/zelto.ini", "[Zelto]\nimagedrv=D:\n\n[drives]\nd = " + At("d") +
                                            "/\ne:=" + At("e") + "\nC=" + At("other") +
                                            "\nX=relative/dir\nz=\n");
    // Set by hand and absent from the settings, so M: must be gone after the reload.
    SetDriveRoot('M', At("m"));
    ReloadDrives();
    struct Case {
        char letter;
        std::optional<std::string> root;
    } cases[] = {
        {'D', At("d")},      {'e', At("e")},      {'C', At("other")},  {'X', std::nullopt},
        {'Z', std::nullopt}, {'M', std::nullopt}, {'?', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(DriveRoot(c.letter), c.root);
    }
    // The directory e was never created; the mapping does not need the root to exist.
    EXPECT_EQ(HostPathOf("E:\\x\\y"), At("e/x/y"));
}

// An unset, empty or relative XDG_DATA_HOME counts as no value, and the C: root is then built
// below HOME.
TEST_F(DosPathTest, DataHomeFallsBackToTheHomeDirectory) {
    // Copied into a string, because the pointer from getenv may not outlive the setenv below.
    const std::string oldHome = ::getenv("HOME") ? ::getenv("HOME") : "";
    ::setenv("HOME", At("home").c_str(), 1);
    // The cast gives the list one element type, which a bare nullptr beside string literals would
    // not.
    for (const char* dataHome : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        SCOPED_TRACE(dataHome ? dataHome : "(unset)");
        if (dataHome) {
            ::setenv("XDG_DATA_HOME", dataHome, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        ReloadDrives();
        EXPECT_EQ(DriveRoot('C'), At("home/.local/share/zelto/c"));
    }
    ::setenv("HOME", oldHome.c_str(), 1);
}

// N: lies inside C:, so both reach MAIN.ZIM and the deeper root must win. A root matches whole
// path parts only: data/zelto/cx/f starts with the letters of the C: root but belongs to Z:.
TEST_F(DosPathTest, DosPathOfTakesTheLongestRoot) {
    SetDriveRoot('N', CRoot() + "/ZELTO");
    std::string zForm = "Z:" + root;
    std::replace(zForm.begin(), zForm.end(), '/', '\\');
    struct Case {
        std::string host, dos;
    } cases[] = {
        {CRoot() + "/ZELTO/MAIN.ZIM", "N:\\MAIN.ZIM"},
        {CRoot() + "/Exact", "C:\\Exact"},
        {CRoot(), "C:\\"},
        {CRoot() + "//", "C:\\"},
        {At("d/../data/zelto/c/./New"), "C:\\New"},
        {At("data/zelto/cx/f"), zForm + "\\data\\zelto\\cx\\f"},
        {At("d/MAIN.ZIM"), "D:\\MAIN.ZIM"},
        {"C:\\ZELTO", "C:\\ZELTO"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(DosPathOf(c.host), c.dos);
    }
    // There and back must give the same file. EXACT has a neighbour named Exact, so this also
    // needs the exact spelling to win.
    for (const char* rel : {"data/zelto/c/ZELTO/Colors.CLR", "data/zelto/c/EXACT", "d/MAIN.ZIM"}) {
        SCOPED_TRACE(rel);
        EXPECT_EQ(HostPathOf(DosPathOf(At(rel))), At(rel));
    }

    // An empty root removes the drive, and a path that no drive reaches has an empty DOS name.
    SetDriveRoot('Z', "");
    EXPECT_EQ(DosPathOf("/etc"), "");
}

TEST_F(DosPathTest, CurrentDirectoryStartsAtTheProcessDirectory) {
    const std::string old = std::filesystem::current_path().string();
    // The change of directory must come before the reload, which takes the current DOS directory
    // from it.
    ASSERT_EQ(::chdir(At("data/zelto/c/ZELTO/SUB").c_str()), 0);
    ReloadDrives();
    EXPECT_EQ(CurrentDirectory(), "C:\\ZELTO\\SUB");
    EXPECT_EQ(HostPathOf("..\\main.zim"), At("data/zelto/c/ZELTO/MAIN.ZIM"));
    // The process directory is shared with the other tests in the program, so it is put back.
    ASSERT_EQ(::chdir(old.c_str()), 0);
}

// The steps build on each other, and a refused one leaves the directory as it was. The DOS name
// keeps the letters that were typed, hence C:\zelto for the folder ZELTO. C: was last left at its
// root, so c:zelto given while D: is current leads to C:\zelto.
TEST_F(DosPathTest, SetCurrentDirectoryResolvesAgainstTheOldOne) {
    ASSERT_TRUE(SetCurrentDirectory("C:\\"));
    struct Step {
        const char* dos;
        bool ok;
        const char* current;
    } steps[] = {
        {"zelto", true, "C:\\zelto"},
        {"SUB\\", true, "C:\\zelto\\SUB"},
        {"..\\..\\..", true, "C:\\"},
        {"C:\\NOPE", false, "C:\\"},
        {"C:\\ZELTO\\MAIN.ZIM", false, "C:\\"},
        {"Q:\\", false, "C:\\"},
        {"", false, "C:\\"},
        {"d:", true, "D:\\"},
        {"c:zelto", true, "C:\\zelto"},
        {"\\", true, "C:\\"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dos);
        EXPECT_EQ(SetCurrentDirectory(s.dos), s.ok);
        EXPECT_EQ(CurrentDirectory(), s.current);
    }
}

// Names are compared without regard to case, and the result is the bare name as it is on disk. The
// pattern readme.* also finds README, which has no dot.
TEST_F(DosPathTest, FindFirstFileTakesTheFirstRegularFileInNameOrder) {
    // Byte order would put B1.CTX first; the directory 0.CTX is no file.
    for (const char* name : {"B1.CTX", "a2.ctx", "C3.ctx", "README"}) {
        WriteFile(std::string("data/zelto/c/CTX/") + name, "");
    }
    MakeDir("data/zelto/c/CTX/0.CTX");
    ASSERT_TRUE(SetCurrentDirectory("C:\\CTX"));
    struct Case {
        const char* pattern;
        std::optional<std::string> first;
    } cases[] = {
        {"C:\\CTX\\*.CTX", "a2.ctx"},
        {"c:/ctx/*.ctx", "a2.ctx"},
        {"C:\\CTX\\b?.*", "B1.CTX"},
        {"C:\\CTX\\*3*", "C3.ctx"},
        {"C:\\CTX\\readme.*", "README"},
        {"C:\\CTX\\*", "a2.ctx"},
        {"*.ctx", "a2.ctx"},
        {"C:*.ZIM", std::nullopt},
        {"C:\\CTX\\*.BMP", std::nullopt},
        {"C:\\CTX\\", std::nullopt},
        {"C:\\NOPE\\*.CTX", std::nullopt},
        {"Q:\\*.CTX", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FindFirstFile(c.pattern), c.first);
    }
    // The same drive-relative pattern found nothing while C:\CTX was current.
    ASSERT_TRUE(SetCurrentDirectory("C:\\ZELTO"));
    EXPECT_EQ(FindFirstFile("C:*.ZIM"), "MAIN.ZIM");
}

// A path that starts with a slash is a host path: a backslash in it is part of a name, not a
// separator. Its parts still match in any case, and missing ones stay as written.
TEST_F(DosPathTest, HostPathsNeedNoDriveAndKeepTheirBackslashes) {
    SetDriveRoot('Z', "");  // no drive reaches the host's directories outside C: and D:
    WriteFile("host/back\\slash.ctx", "");
    WriteFile("host/a\\b/IN.CTX", "");
    struct Case {
        std::string path;
        std::string host;
    } const cases[] = {
        {At("data/zelto/c/zelto/main.zim"), At("data/zelto/c/ZELTO/MAIN.ZIM")},
        {At("host/BACK\\SLASH.CTX"), At("host/back\\slash.ctx")},
        {At("host/a\\b/in.ctx"), At("host/a\\b/IN.CTX")},
        {At("host/new/file.zim"), At("host/new/file.zim")},
        {At("host/./new/../back\\slash.ctx"), At("host/back\\slash.ctx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(platform::IsHostPath(c.path));
        EXPECT_EQ(HostPathOf(c.path), c.host);
    }
    EXPECT_EQ(DosPathOf(At("host/back\\slash.ctx")), "");
    EXPECT_EQ(FindFirstFile(At("host") + "/*.ctx"), "back\\slash.ctx");
    EXPECT_EQ(FindFirstFile(At("host/a\\b") + "/*.CTX"), "IN.CTX");
    // The length of 4 keeps the zero byte and the b after it. A system call would stop at that
    // byte and see /a, so such a path is refused.
    EXPECT_EQ(HostPathOf(std::string("/a\0b", 4)), std::nullopt);
    // A host directory becomes current by its DOS name, when a drive reaches it.
    EXPECT_TRUE(SetCurrentDirectory(At("data/zelto/c/zelto")));
    EXPECT_EQ(CurrentDirectory(), "C:\\ZELTO");
    EXPECT_FALSE(SetCurrentDirectory(At("host")));
    EXPECT_EQ(CurrentDirectory(), "C:\\ZELTO");
    // A DOS path rooted by a backslash is still the current drive's.
    EXPECT_FALSE(platform::IsHostPath("\\ZELTO\\MAIN.ZIM"));
    EXPECT_EQ(HostPathOf("\\ZELTO\\MAIN.ZIM"), At("data/zelto/c/ZELTO/MAIN.ZIM"));
}

}  // namespace
