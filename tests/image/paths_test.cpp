/*
 * Checks how image paths are put together and taken apart, which base names are accepted, and how
 * the image directory is entered and stored. Text typed by the user is split into a drive and a
 * directory, which MakePath later joins with a base name and an extension. Most checks are tables
 * of plain string cases; the last test goes through a settings file in a temporary directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "image/paths.h"
#include "image/settings.h"
#include "support/temp_dir.h"

TEST(Paths, Composition) {
    struct Case {
        const char *drive, *dir, *base, *ext, *path;
    } cases[] = {
        {"C:", "\\ZELTO", "MAIN", "ZIM", "C:\\ZELTO\\MAIN.ZIM"},
        {"C:", "\\ZELTO\\", "MAIN", ".CLR", "C:\\ZELTO\\MAIN.CLR"},
        {"C:", "/ZELTO/", "MAIN", "ZIM", "C:/ZELTO/MAIN.ZIM"},
        {"C:", "", "MAIN", "ZIM", "C:MAIN.ZIM"},
        {"DATA", "\\IMAGES", "X", "ZIM", "D:\\IMAGES\\X.ZIM"},
        {"", "", "MAIN.ZIM", "", "MAIN.ZIM"},
        {"", "X", "MAIN", "ZIM", "X\\MAIN.ZIM"},
        {"C:", "\\", "MAIN", "", "C:\\MAIN"},
        {"", "/home/u/img", "MAIN", "ZIM", "/home/u/img/MAIN.ZIM"},
        {"", "/home/u/img/", "MAIN", "ZIM", "/home/u/img/MAIN.ZIM"},
        {"", "/", "MAIN", "ZIM", "/MAIN.ZIM"},
        {"C:", "/ZELTO", "MAIN", "ZIM", "C:/ZELTO\\MAIN.ZIM"},
    };
    // A drive shrinks to its first letter and a colon, so DATA gives D:. A separator is added when
    // a nonempty directory lacks one at its end: a slash for a driveless path starting with a
    // slash, otherwise a backslash. An empty directory adds none, and an extension gets a dot
    // unless it is empty or has one.
    for (const auto& c : cases) {
        EXPECT_EQ(MakePath(c.drive, c.dir, c.base, c.ext), c.path);
    }
}

TEST(Paths, DefaultsComposeTheStartUpImage) {
    const ImageDirectory images;
    EXPECT_EQ(images.PathOf(theMainName, theImageExt), "C:\\ZELTO\\MAIN.ZIM");
    EXPECT_EQ(images.PathOf(theMainName, theColorExt), "C:\\ZELTO\\MAIN.CLR");
}

TEST(Paths, SplitKeepsTheDirectorySeparatorAndDropsOnlyTheLastExtension) {
    PathParts p = SplitPath("C:\\A.B\\NAME.X.ZIM");
    EXPECT_EQ(p.drive, "C:");
    EXPECT_EQ(p.dir, "\\A.B\\");
    EXPECT_EQ(p.base, "NAME.X");
    EXPECT_EQ(p.ext, ".ZIM");
    // An overlong base name is cut to 259 characters, while the 302-character host directory below
    // is kept whole.
    EXPECT_EQ(SplitPath(std::string(300, 'A')).base.size(), 259u);
    // A host path is the host's, whatever its length.
    const std::string deep = "/" + std::string(300, 'D') + "/";
    p = SplitPath(deep + "NAME.ZIM");
    EXPECT_EQ(p.drive, "");
    EXPECT_EQ(p.dir, deep);
    EXPECT_EQ(p.base, "NAME");
}

TEST(Paths, PlainBaseNames) {
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"MAIN", true},
        {"A", true},
        {"ABCDEFGHIJK", true},
        {"ABCDEFGHIJKL", false},
        {"", false},
        {"..", false},
        {"..\\X", false},
        {"A/B", false},
        {"C:X", false},
        {"MAIN.ZIM", false},
        {"A\tB", false},
        {"TOWER_2-b", true},
        {std::string("A\0B", 3), false},
    };
    // The longest accepted name has 11 characters. The last case passes its length explicitly,
    // because a plain C string would end at the NUL and test just "A".
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainBaseName(c.name), c.plain) << c.name;
}

TEST(Settings, ImagePathTextRules) {
    struct Case {
        const char* text;
        const char* drive;
        const char* dir;
    } cases[] = {
        {"D:\\IMAGES\\", "D:", "\\IMAGES"},
        {"C:\\", "C:", ""},
        {"\\IMAGES", "Q:", "\\IMAGES"},
        {"X", "Q:", "X"},
        {"D:\\IMAGES\\\\", "D:", "\\IMAGES\\"},
        {"E:", "E:", ""},
        {"", "Q:", ""},
        {"\\", "Q:", ""},
    };
    for (const auto& c : cases) {
        // The old values show what the text replaces: the directory changes in every case, the
        // drive when the text names one. One trailing backslash is dropped, so two leave one.
        std::string drive = "Q:", dir = "\\OLD";
        ApplyImagePathText(c.text, drive, dir);
        EXPECT_EQ(drive, c.drive) << c.text;
        EXPECT_EQ(dir, c.dir) << c.text;
    }
}

TEST(Settings, EnteredPathGivesTheDefaultImage) {
    std::string drive = "C:", dir = "\\ZELTO";
    ApplyImagePathText("D:\\IMAGES\\", drive, dir);
    EXPECT_EQ(MakePath(drive, dir, theMainName, theImageExt), "D:\\IMAGES\\MAIN.ZIM");
    ApplyImagePathText("C:\\", drive, dir);
    EXPECT_EQ(MakePath(drive, dir, theMainName, theImageExt), "C:MAIN.ZIM");
}

TEST(Settings, ReadAndWriteTheImageDirectory) {
    testing_support::TempDir tmp;
    ImageDirectory images = ReadImageSettings();
    EXPECT_EQ(images.drive, "C:");
    EXPECT_EQ(images.dir, "\\ZELTO");

    ASSERT_TRUE(WriteImageSettings({"D:", "\\FRACTALS\\DEEP"}));
    images = ReadImageSettings();
    EXPECT_EQ(images.drive, "D:");
    EXPECT_EQ(images.dir, "\\FRACTALS\\DEEP");

    // Values longer than 255 characters are cut as a 256-character buffer holds them.
    std::ofstream(tmp.Path() / "config" / "zelto" / "zelto.ini")
        << "[Zelto]\nimagedrv=E:\nimagedirs=" << std::string(10000, 'A') << "\n";
    // The temporary stream closed at the end of its statement, so the text is on disk before this
    // read.
    images = ReadImageSettings();
    EXPECT_EQ(images.drive, "E:");
    EXPECT_EQ(images.dir, std::string(255, 'A'));
}
