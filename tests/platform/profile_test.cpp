/*
 * Checks reading and writing of ini files with the rules of the Windows profile calls: names in
 * any case, defaults for what is missing, and a size that limits the result. Each test writes the
 * exact bytes of a settings file in a temporary home, calls the library by the bare file name, and
 * compares the value or the whole file afterwards. Comparing whole files shows that a write leaves
 * every other byte alone.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/temp_home.h"

namespace {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::ProfilePath;
using platform::WritePrivateProfileString;

class ProfileTest : public TempHome {
  protected:
    // Relative to the temporary home, as WriteFile and ReadFile take it; the profile calls get
    // just zelto.ini and find the same file.
    const std::string ini = "config/zelto/zelto.ini";
};

// A bare name goes to the zelto folder of the config home, while an absolute path is used
// unchanged.
TEST_F(ProfileTest, ProfilePathIsInTheConfigHome) {
    EXPECT_EQ(ProfilePath("zelto.ini"), At(ini));
    EXPECT_EQ(ProfilePath("/etc/zelto.ini"), "/etc/zelto.ini");
}

// Sections of the same name count as one and the first match wins: imagedrv is D: and not Y:, yet
// later is found in the second [zelto]. A key with nothing after the equals sign is present, so it
// gives an empty string and not the default.
TEST_F(ProfileTest, ReadsValuesAndFallsBackToTheDefault) {
    WriteFile(ini,
              "; imagedrv=Q:\n"
              "[Zelto]\n"
              ";imagedrv=Q:\n"
              "  imagedrv = D:\n"
              "imagedirs=\\IMAGES\\NEW\\  \t\n"
              "empty=\n"
              "long=0123456789\n"
              "\n"
              "[ Other ]\n"
              "imagedrv=X:\n"
              "[zelto]\n"
              "later=1\n"
              "imagedrv=Y:\n");
    struct Case {
        const char *section, *key, *def;
        // Counts the terminating zero of a C buffer: ten digits need 11, a size of 5 leaves
        // "0123", and both 1 and 0 leave nothing. The default is cut in the same way.
        std::size_t size;
        const char* want;
    } cases[] = {
        {"Zelto", "imagedrv", "C:", 256, "D:"},
        {"ZELTO", "ImageDrv", "C:", 256, "D:"},
        {"Zelto", "imagedirs", "", 256, "\\IMAGES\\NEW\\"},
        {"Zelto", "empty", "def", 256, ""},
        {"Zelto", "missing", "\\ZELTO", 256, "\\ZELTO"},
        {"Zelto", "later", "", 256, "1"},
        {"Other", "imagedrv", "C:", 256, "X:"},
        {"Nope", "imagedrv", "C:", 256, "C:"},
        {"Zelto", "long", "", 11, "0123456789"},
        {"Zelto", "long", "", 5, "0123"},
        {"Zelto", "long", "", 1, ""},
        {"Zelto", "long", "", 0, ""},
        {"Nope", "x", "ABCDEF", 4, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + " size " + std::to_string(c.size));
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, c.size, "zelto.ini"), c.want);
    }
    EXPECT_EQ(GetPrivateProfileString("Zelto", "imagedrv", "C:", 256, "missing.ini"), "C:");
}

// The file starts with a UTF-8 byte order mark, which must be skipped or the first section would
// not be recognised. The carriage return is dropped, and so is the blank before it.
TEST_F(ProfileTest, ReadsACrlfFileFromAWindowsEditor) {
    WriteFile(ini, "\xEF\xBB\xBF[Zelto]\r\nimagedrv=D:\r\nimagedirs=\\ZELTO \r\n");
    EXPECT_EQ(GetPrivateProfileString("Zelto", "imagedrv", "C:", 256, "zelto.ini"), "D:");
    EXPECT_EQ(GetPrivateProfileString("Zelto", "imagedirs", "", 256, "zelto.ini"), "\\ZELTO");
}

// Digits count up to the first other character, so 12px gives 12. Text without a number, an empty
// value and one too large for an int all give the default, 42.
TEST_F(ProfileTest, ReadsIntegers) {
    WriteFile(ini, "[N]\na=12\nb= -7 \nc=+3\nd=abc\ne=\nf=99999999999\ng=12px\n");
    struct Case {
        const char* key;
        int want;
    } cases[] = {{"a", 12}, {"b", -7}, {"c", 3},  {"d", 42},
                 {"e", 42}, {"f", 42}, {"g", 12}, {"missing", 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, 42, "zelto.ini"), c.want);
    }
}

// A known key is replaced where it stands and keeps its own spelling. A new key goes after the
// last entry of the first section of that name, before the blank line that follows, and takes over
// the file's line ending. A value ends at its first line break, so it cannot bring in a section of
// its own.
TEST_F(ProfileTest, WritingChangesOnlyTheKeysLine) {
    const std::string base =
        "; settings\n[Zelto]\nimagedrv=C:\nimagedirs=\\ZELTO\n\n[Other]\nimagedrv=X:\n";
    struct Case {
        const char* name;
        std::string before;
        const char *section, *key, *value;
        std::string after;
    } cases[] = {
        {"replace in place", base, "ZELTO", "IMAGEDRV",
         "D:", "; settings\n[Zelto]\nimagedrv=D:\nimagedirs=\\ZELTO\n\n[Other]\nimagedrv=X:\n"},
        {"append to its section", base, "zelto", "new", " a b ",
         "; settings\n[Zelto]\nimagedrv=C:\nimagedirs=\\ZELTO\nnew= a b \n\n[Other]\n"
         "imagedrv=X:\n"},
        {"new section", base, "Drives", "D", "/srv/fractals",
         base + "\n[Drives]\nD=/srv/fractals\n"},
        {"no final line break", "[Zelto]\nimagedrv=C:", "Zelto", "imagedirs", "\\X",
         "[Zelto]\nimagedrv=C:\nimagedirs=\\X\n"},
        {"replace the last line", "[Zelto]\nimagedrv=C:", "Zelto", "imagedrv",
         "D:", "[Zelto]\nimagedrv=D:"},
        {"CRLF file", "[Zelto]\r\nimagedrv=C:\r\n\r\n[Other]\r\nx=1\r\n", "Zelto", "imagedirs",
         "\\ZELTO", "[Zelto]\r\nimagedrv=C:\r\nimagedirs=\\ZELTO\r\n\r\n[Other]\r\nx=1\r\n"},
        {"first of two copies", "[A]\nk=1\n[B]\n[a]\nk2=2\n", "A", "k3", "3",
         "[A]\nk=1\nk3=3\n[B]\n[a]\nk2=2\n"},
        {"key in the second copy", "[A]\nk=1\n[B]\n[a]\nk2=2\n", "A", "K2", "9",
         "[A]\nk=1\n[B]\n[a]\nk2=9\n"},
        {"value cut at a line break", "", "Zelto", "imagedrv", "D:\n[Evil]",
         "[Zelto]\nimagedrv=D:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the folder. Where there is no earlier text, the write has to
        // create both folder and file.
        std::filesystem::remove_all(At("config"));
        if (!c.before.empty())
            WriteFile(ini, c.before);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "zelto.ini"));
        EXPECT_EQ(ReadFile(ini), c.after);
        // The temporary file of the atomic write is gone.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(At("config/zelto")),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// An empty key, an equals sign or line break in a key, or a closing bracket in a section name
// could not be read back as the same name.
TEST_F(ProfileTest, RefusesWhatWouldBreakTheFile) {
    WriteFile(ini, "[Zelto]\nimagedrv=C:\n");
    EXPECT_FALSE(WritePrivateProfileString("Zelto", "", "x", "zelto.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Zelto", "a=b", "x", "zelto.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Zelto", "a\nb", "x", "zelto.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Ze]lto", "a", "x", "zelto.ini"));
    // A file where its directory should be.
    WriteFile("blocker", "");
    EXPECT_FALSE(WritePrivateProfileString("Zelto", "a", "x", At("blocker/zelto.ini")));
    // The refused writes must not have touched the existing file.
    EXPECT_EQ(ReadFile(ini), "[Zelto]\nimagedrv=C:\n");
}

TEST_F(ProfileTest, SurvivesBinaryJunkAndLongLines) {
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The [Zelto
    // header has no closing bracket and still opens the section, and the zero byte after D: ends
    // that value.
    const std::string junk = std::string("\0\xff\xfe[\x01=\x02\n", 8) + std::string(10000, 'x') +
                             "\n[" + std::string(10000, '[') +
                             "\n=\n[Zelto\nimagedrv=D:" + std::string("\0tail", 5) +
                             "\nlong=" + std::string(10000, 'v') + "\n";
    WriteFile(ini, junk);
    EXPECT_EQ(GetPrivateProfileString("Zelto", "imagedrv", "C:", 256, "zelto.ini"), "D:");
    // The value has 10000 letters, and a size of 256 leaves room for 255.
    EXPECT_EQ(GetPrivateProfileString("Zelto", "long", "", 256, "zelto.ini"),
              std::string(255, 'v'));
    ASSERT_TRUE(WritePrivateProfileString("Zelto", "imagedirs", "\\ZELTO", "zelto.ini"));
    // The section is the last one, so the new line lands at the end and the junk before it stays
    // byte for byte.
    EXPECT_EQ(ReadFile(ini), junk + "imagedirs=\\ZELTO\n");
}

}  // namespace
