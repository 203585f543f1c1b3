// Exports say where they went, and Export As writes where the user chooses, starting in the
// pictures directory.
#include <fstream>

#include "compute_fixture.h"

using namespace compute_testing;

namespace {

// Runs the export commands on a small image and checks the file written, the status line that
// names it and the absence of message boxes. The fixed write commands put MAIN's exports in the
// directory OnZelto gives; Export As takes directory and name from a queued file dialog answer,
// and the name's extension selects the format.
class ExportWhereTest : public ComputeTest {};

TEST_F(ExportWhereTest, WriteCommandsNameTheFileWritten) {
    OpenMain(32, 24);
    const std::string dir = OnZelto("").string();
    const struct {
        int command;
        const char* file;
    } cases[] = {
        {IDM_WRITEBMP, "MAIN.bmp"},
        {IDM_WRITEPNG, "MAIN.png"},
        {IDM_WRITEDESC, "MAIN.dsc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        win->SetStatusText({});
        ASSERT_TRUE(driver.ChooseMenu(*win, c.command));
        EXPECT_TRUE(Exists(c.file));
        EXPECT_EQ(win->StatusText(), "Wrote " + dir + c.file);
    }
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(ExportWhereTest, ExportAsStartsInThePicturesDirectoryAndWritesByExtension) {
    const auto pictures = tmp.Path() / "home" / "Bilder";
    std::filesystem::create_directories(pictures);
    std::ofstream(tmp.Path() / "config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
    OpenMain(32, 24);
    const std::string picturesDos = platform::DosPathOf(pictures.string());
    const struct {
        const char* name;
        const char* magic;
    } cases[] = {
        {"shot.png", "\x89PNG"},
        {"shot.bmp", "BM"},
        {"shot.dsc", "IMAGEDESC"},
        {"plain", "\x89PNG"},  // no extension: a PNG, named so
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before the command, because the dialog opens and takes its answer while
        // ChooseMenu is still running.
        driver.AnswerFileDialog({true, picturesDos, {c.name}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_EXPORTAS));
        // Only the bare name gains an extension, in upper case; std::string makes == compare
        // characters instead of pointers.
        const std::string file = std::string(c.name) == "plain" ? "plain.PNG" : c.name;
        const auto bytes = ReadBytes(pictures / file);
        const std::string head(bytes.begin(), bytes.end());
        EXPECT_NE(head.find(c.magic), std::string::npos);
        EXPECT_EQ(win->StatusText(), "Wrote " + (pictures / file).string());
    }
    // One dialog per case; stopping here on a wrong count keeps the [0] below within bounds.
    ASSERT_EQ(driver.FileDialogs().size(), 4u);
    EXPECT_EQ(driver.FileDialogs()[0].params.initialDir, picturesDos);
    EXPECT_FALSE(driver.FileDialogs()[0].open);
    EXPECT_TRUE(driver.Messages().empty());
}

}  // namespace
