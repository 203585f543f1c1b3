/*
 * Checks how control libraries are found, loaded and freed, and that a loaded one works in a
 * dialog. LoadModule turns an old library name into a file name and looks for it in the module
 * directory alone; loading registers the library's control class, which dialog templates then
 * refer to by name. The class list, the module directory and the current directory belong to the
 * whole process, so a test has to free what it loads and put back what it changes, or later tests
 * fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/control_class.h"
#include "platform/gui/dialog.h"
#include "platform/gui/module.h"
#include "platform/gui/test_driver.h"
#include "platform/program_files.h"

namespace platform {
namespace {

TEST(ModuleTest, OldNamesMapToModulesInTheProgramDirectory) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Case does not matter and the extension may be missing. A name with a path, in DOS or host
    // form, gives an empty file name, even where the last part would be right.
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
    EXPECT_EQ(ModuleDirectory(), ExecutableDirectory());
}

TEST(ModuleTest, LoadingRegistersTheClassAndTheLastFreeRemovesIt) {
    // Fails here if an earlier test has left the library loaded; the counting below would then be
    // off by one.
    ASSERT_EQ(FindControlClass("MicroScroll"), nullptr);
    ModuleHandle h = LoadModule("MUSCROLL.DLL");
    // Values below 32 are error codes in place of a handle.
    ASSERT_GE(h, 32u);
    EXPECT_NE(FindControlClass("microscroll"), nullptr);
    // Loading again under another spelling gives the same handle and adds a reference, so two
    // frees are needed. The third finds nothing left to free and returns false.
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
    // The copy is a real, loadable library, so its refusal can come from nothing but the place
    // where it lies.
    fs::copy_file(fs::path(ExecutableDirectory()) / "libmuscroll.so", here / "libmuscroll.so",
                  fs::copy_options::overwrite_existing);
    fs::path old = fs::current_path();
    fs::current_path(here);
    // With an empty module directory the proper library cannot be found either; a successful load
    // would prove that the search went elsewhere.
    SetModuleDirectoryForTesting(empty.string());

    // The copy is asked for by bare name, by full host path and by a relative DOS path, and the
    // answer has to be the same for the three.
    EXPECT_EQ(LoadModule("MUSCROLL.DLL"), kModuleNotFound);
    EXPECT_EQ(LoadModule((here / "libmuscroll.so").string()), kModuleNotFound);
    EXPECT_EQ(LoadModule(".\\MUSCROLL.DLL"), kModuleNotFound);
    EXPECT_EQ(FindControlClass("MicroScroll"), nullptr);

    SetModuleDirectoryForTesting("");
    // The process leaves the directory before it is deleted, and the old path is saved above
    // because other tests run in the same process.
    fs::current_path(old);
    fs::remove_all(here);
    fs::remove_all(empty);
}

TEST(ModuleTest, AFileThatIsNoModuleIsABadFormat) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(::testing::TempDir()) / "zelto-module-bad";
    fs::create_directories(dir);
    {
        // The file has the right name in the right place but holds two bytes that are no shared
        // library, which must be told apart from a missing file. It is closed before the load so
        // that the bytes are on disk.
        std::FILE* f = std::fopen((dir / "libmuscroll.so").c_str(), "w");
        std::fputs("MZ", f);
        std::fclose(f);
    }
    SetModuleDirectoryForTesting(dir.string());
    EXPECT_EQ(LoadModule("MUSCROLL.DLL"), kModuleBadFormat);
    SetModuleDirectoryForTesting("");
    fs::remove_all(dir);
}

constexpr ControlDef kArrowControls[] = {
    {10, ControlKind::edit, "", 4, 5, 21, 12},
    {11, ControlKind::custom, "", 4, 26, 21, 8, 0x0006, "MicroScroll"},  // side by side
    {12, ControlKind::custom, "", 30, 5, 8, 12, 0x0001, "MicroScroll"},  // stacked
    {13, ControlKind::custom, "", 40, 5, 8, 12, 0x0001, "MicroScroll"},  // not associated
};
constexpr DialogTemplate kArrowTemplate{"Arrows", 0, 0, 60, 40, 8, "MS Sans Serif", kArrowControls};

TEST(MicroScrollTest, ArrowClicksReachTheAssociatedEditAsScrollCodes) {
    // Loaded before the dialog is made, because its custom controls are created by class name. The
    // inner block ends before FreeModule, so dialog and driver are gone when the library's last
    // reference is dropped.
    ModuleHandle lib = LoadModule("MUSCROLL.DLL");
    ASSERT_GE(lib, 32u);
    std::vector<std::pair<bool, int>> got;
    {
        TestDriver driver;
        class Arrows : public Dialog {
          public:
            explicit Arrows(std::vector<std::pair<bool, int>>& codes)
                : Dialog(kArrowTemplate, nullptr), m_codes(codes) {}
            bool OnInitDialog() override {
                // The second hook receives the scroll codes meant for the edit control. It writes
                // to the vector outside the block, which outlives the dialog.
                SubclassEdit(10, EditHooks{nullptr, [this](bool vertical, int code) {
                                               m_codes.emplace_back(vertical, code);
                                           }});
                // Control 13 is left out, so it never gets the handle of the edit control, and the
                // click on it must add nothing to the list.
                for (int id : {11, 12}) {
                    SendItemMessage(id, 0x0401, ItemHandle(10), 0);
                    SendItemMessage(id, 0x0403, 0, 255L << 16);
                    SendItemMessage(id, 0x0405, 7, 0);
                }
                return true;
            }

          private:
            std::vector<std::pair<bool, int>>& m_codes;
        } dlg(got);
        long pos = -1;
        driver.AnswerDialog(
            DialogScript()
                .ClickArrow(11, true)
                .ClickArrow(11, false)
                .ClickArrow(12, true)
                .ClickArrow(12, false, 2)
                .ClickArrow(13, true)
                .Inspect([&](Dialog& d) { pos = d.SendItemMessage(12, 0x0406, 0, 0); })
                .Press(kIdOk));
        EXPECT_EQ(dlg.DoModal(), kIdOk);
        // Control 12 was sent 7 at the start, then clicked once one way and twice the other: 7 + 1
        // - 2 = 6.
        EXPECT_EQ(pos, 6);
    }
    FreeModule(lib);
    using C = std::pair<bool, int>;
    // A click gives a line code followed by an end code. Control 11 reports as horizontal and 12
    // as vertical, so five clicks on the two make ten entries.
    EXPECT_EQ(got, (std::vector<C>{{false, kLineUp},
                                   {false, kEndScroll},  // left
                                   {false, kLineDown},
                                   {false, kEndScroll},  // right
                                   {true, kLineUp},
                                   {true, kEndScroll},  // upper
                                   {true, kLineDown},
                                   {true, kEndScroll},  // lower, twice
                                   {true, kLineDown},
                                   {true, kEndScroll}}));
}

}  // namespace
}  // namespace platform
