#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gui/application.h"
#include "platform/gui/control_class.h"
#include "platform/gui/module.h"

namespace platform {
namespace {

TEST(ModuleTest, OldNamesMapToModulesInTheProgramDirectory) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"MUSCROLL.DLL", "libmuscroll.so"},
        {"muscroll.dll", "libmuscroll.so"},
        {"MUSCROLL", "libmuscroll.so"},
        {"C:\\ZELTO\\MUSCROLL.DLL", ""},
        {"./MUSCROLL.DLL", ""},
        {"/tmp/libmuscroll.so", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModuleFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ModuleDirectory(), ProgramDirectory());
}

TEST(ModuleTest, LoadingRegistersTheClassAndTheLastFreeRemovesIt) {
    ASSERT_EQ(FindControlClass("MicroScroll"), nullptr);
    ModuleHandle h = LoadModule("MUSCROLL.DLL");
    ASSERT_GE(h, 32u);
    EXPECT_NE(FindControlClass("microscroll"), nullptr);
    ModuleHandle again = LoadModule("muscroll.dll");
    EXPECT_EQ(again, h);
    EXPECT_TRUE(FreeModule(h));
    EXPECT_NE(FindControlClass("MicroScroll"), nullptr);  // one reference left
    EXPECT_TRUE(FreeModule(h));
    EXPECT_EQ(FindControlClass("MicroScroll"), nullptr);
    EXPECT_FALSE(FreeModule(h));
}

TEST(ModuleTest, RefusedFromAnyOtherDirectory) {
    // A copy in the current directory (as an image directory might hold one) is never taken.
    namespace fs = std::filesystem;
    fs::path here = fs::path(::testing::TempDir()) / "zelto-module-cwd";
    fs::path empty = fs::path(::testing::TempDir()) / "zelto-module-empty";
    fs::create_directories(here);
    fs::create_directories(empty);
    fs::copy_file(fs::path(ProgramDirectory()) / "libmuscroll.so", here / "libmuscroll.so",
                  fs::copy_options::overwrite_existing);
    fs::path old = fs::current_path();
    fs::current_path(here);
    SetModuleDirectoryForTesting(empty.string());

    EXPECT_EQ(LoadModule("MUSCROLL.DLL"), kModuleNotFound);
    EXPECT_EQ(LoadModule((here / "libmuscroll.so").string()), kModuleNotFound);
    EXPECT_EQ(LoadModule(".\\MUSCROLL.DLL"), kModuleNotFound);
    EXPECT_EQ(FindControlClass("MicroScroll"), nullptr);

    SetModuleDirectoryForTesting("");
    fs::current_path(old);
    fs::remove_all(here);
    fs::remove_all(empty);
}

TEST(ModuleTest, AFileThatIsNoModuleIsABadFormat) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(::testing::TempDir()) / "zelto-module-bad";
    fs::create_directories(dir);
    {
        std::FILE* f = std::fopen((dir / "libmuscroll.so").c_str(), "w");
        std::fputs("MZ", f);
        std::fclose(f);
    }
    SetModuleDirectoryForTesting(dir.string());
    EXPECT_EQ(LoadModule("MUSCROLL.DLL"), kModuleBadFormat);
    SetModuleDirectoryForTesting("");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
