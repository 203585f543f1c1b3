// Message boxes, file dialogs over DOS paths and the help viewer, through the test driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <filesystem>

#include "platform/dos_path.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/help.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_driver.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(MessageBoxTest, RecordedWithTheDefaultCaptionAndAnswered) {
    TestDriver driver;
    // One answer is queued, and the first box uses it. The two boxes after it have none and return
    // kIdOk.
    driver.AnswerMessageBox(kIdCancel);
    EXPECT_EQ(MessageBox(nullptr, "Delete it?", "Cancel Compute", MbButtons::okCancel), kIdCancel);
    EXPECT_EQ(MessageBox(nullptr, "Can't open file"), kIdOk);
    EXPECT_EQ(MessageBox(nullptr, "Expression x, File zelto, Line 109\n", "ASSERTION FAILED",
                         MbButtons::ok, true),
              kIdOk);
    // Stops the test before the indexing below if a box was not recorded. The second box was given
    // no caption and is recorded with "Error"; the last argument of the third is what shows up as
    // systemModal.
    ASSERT_EQ(driver.Messages().size(), 3u);
    EXPECT_EQ(driver.Messages()[0].caption, "Cancel Compute");
    EXPECT_TRUE(driver.Messages()[0].okCancel);
    EXPECT_EQ(driver.Messages()[1].caption, "Error");
    EXPECT_FALSE(driver.Messages()[1].okCancel);
    EXPECT_TRUE(driver.Messages()[2].systemModal);
}

TEST(MessageBoxTest, WideEnoughForItsCaption) {
    // No driver: the real box, measured once it shows and then closed.
    const std::string caption = "Cannot create the image file in this directory";
    int width = 0;
    // Set before the call because MessageBox does not return until the box is closed; the timer
    // fires in the box's own event loop. If no box is found, width stays 0 and the comparison
    // fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            width = box->width();
            box->close();
        }
    });
    MessageBox(nullptr, "Ok", caption);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Measured in bold, which takes more room than the normal font, so that the caption also fits
    // a title bar with bold text. The message is just "Ok" so that it cannot be what makes the box
    // wide.
    EXPECT_GT(width, QFontMetrics(bold).horizontalAdvance(QString::fromStdString(caption)));
}

class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One directory per test: ctest runs them side by side.
        root = fs::path(::testing::TempDir()) /
               (std::string("zelto-filedialog-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left. The directories are then made before drive
        // C is pointed at them, because SetCurrentDirectory needs C:\ZELTO to exist.
        fs::remove_all(root);
        fs::create_directories(root / "ZELTO");
        fs::create_directories(root / "IMAGES");
        SetDriveRoot('C', root.string());
        ASSERT_TRUE(SetCurrentDirectory("C:\\ZELTO"));
        params.filters = {{"Description Files (*.DSC)", "*.DSC"}};
        params.initialDir = "C:\\ZELTO";
        params.defExt = "DSC";
    }
    void TearDown() override {
        // The drive is released and the drive table read again before the tree is deleted, so
        // later tests do not inherit a drive C without a directory.
        SetDriveRoot('C', "");
        ReloadDrives();
        fs::remove_all(root);
    }
    fs::path root;
    // Both input and output: an accepted dialog writes the chosen path back here, and a further
    // call starts from it.
    FileDialogParams params;
};

TEST_F(FileDialogTest, MultiSelectionGivesFullDosPathsAndMovesTheCurrentDirectory) {
    TestDriver driver;
    params.allowMultiSelect = true;
    // The answer holds whether the dialog was accepted, the directory the user moved to, and the
    // names. "b" has no extension and gets the default one, keeping its case: C:\IMAGES\b.DSC.
    driver.AnswerFileDialog({true, "C:\\IMAGES", {"A.DSC", "b", "C.DSC"}});
    ASSERT_TRUE(GetOpenFileName(params, nullptr));
    EXPECT_EQ(params.files, (std::vector<std::string>{"C:\\IMAGES\\A.DSC", "C:\\IMAGES\\b.DSC",
                                                      "C:\\IMAGES\\C.DSC"}));
    // With several files chosen, file and title describe the first of them.
    EXPECT_EQ(params.file, "C:\\IMAGES\\A.DSC");
    EXPECT_EQ(params.title, "A.DSC");
    EXPECT_EQ(CurrentDirectory(), "C:\\IMAGES");
    ASSERT_EQ(driver.FileDialogs().size(), 1u);
    EXPECT_TRUE(driver.FileDialogs()[0].open);
    EXPECT_TRUE(driver.FileDialogs()[0].params.allowMultiSelect);
}

TEST_F(FileDialogTest, SaveAppendsTheDefaultExtensionAndCancelChangesNothing) {
    TestDriver driver;
    params.filters = {{"Image Files (*.CLR)", "*.CLR"}};
    params.defExt = "CLR";
    params.file = "MAIN.CLR";
    struct Case {
        std::string typed;
        std::string path;
    };
    // A bare name is completed with the current directory and the default extension. An extension
    // that was typed is kept, even one that does not match the filter, and a full path decides the
    // directory itself.
    const Case cases[] = {{"NEW", "C:\\ZELTO\\NEW.CLR"},
                          {"NEW.TXT", "C:\\ZELTO\\NEW.TXT"},
                          {"C:\\IMAGES\\X", "C:\\IMAGES\\X.CLR"}};
    for (const Case& c : cases) {
        // Accepting a file moves the current directory, so it is set again for each case. After
        // the last case it is C:\IMAGES, which the cancelled dialog below must leave as it is.
        ASSERT_TRUE(SetCurrentDirectory("C:\\ZELTO"));
        driver.AnswerFileDialog({true, "", {c.typed}});
        ASSERT_TRUE(GetSaveFileName(params, nullptr)) << c.typed;
        EXPECT_EQ(params.file, c.path);
    }
    EXPECT_EQ(CurrentDirectory(), "C:\\IMAGES");
    driver.AnswerFileDialog({false, "", {}});
    EXPECT_FALSE(GetSaveFileName(params, nullptr));
    EXPECT_EQ(CurrentDirectory(), "C:\\IMAGES");
    EXPECT_FALSE(driver.FileDialogs().back().open);
    // The driver keeps the parameters as the dialog received them, so this is the path the last
    // accepted save had written into params.
    EXPECT_EQ(driver.FileDialogs().back().params.file, "C:\\IMAGES\\X.CLR");
}

TEST_F(FileDialogTest, AMissingDirectoryIsNamedBeforeTheDialog) {
    TestDriver driver;
    struct Case {
        std::string dir;
        bool missing;
    } cases[] = {{"C:\\ZELTO", false}, {"C:\\NOWHERE\\DEEP", true}, {"C:\\IMAGES", false}};
    for (const Case& c : cases) {
        params.initialDir = c.dir;
        // The driver's list grows over the whole test, so just the messages added after this point
        // belong to the case.
        const std::size_t before = driver.Messages().size();
        driver.AnswerFileDialog({false, "", {}});
        // The queued answer is a cancel, so the result is false in the three cases; the message is
        // what tells them apart.
        EXPECT_FALSE(GetOpenFileName(params, nullptr));
        // A missing directory is named, once; one that is there says nothing.
        std::vector<std::pair<std::string, std::string>> said;
        for (std::size_t i = before; i < driver.Messages().size(); ++i)
            said.emplace_back(driver.Messages()[i].text, driver.Messages()[i].caption);
        using Said = std::vector<std::pair<std::string, std::string>>;
        // The text names the directory in DOS form as it was asked for, and the caption is that of
        // the open dialog. Comparing whole lists also catches a message that appears twice.
        const Said want =
            c.missing ? Said{{"The directory " + c.dir + " does not exist.", "Open"}} : Said{};
        EXPECT_EQ(said, want) << c.dir;
    }
}

// No driver: the real dialogs, looked at once they show and then closed.
TEST_F(FileDialogTest, OpensInItsDirectoryWithEveryColumnInView) {
    fs::create_directories(root / "IMAGES" / "SUB");
    struct Case {
        std::string dir;
        fs::path shown;
        // In the second case two levels are missing, and the dialog opens in the nearest directory
        // that exists, here SUB.
        bool said;
    } cases[] = {{"C:\\IMAGES", root / "IMAGES", false},
                 {"C:\\IMAGES\\SUB\\GONE\\DEEPER", root / "IMAGES" / "SUB", true}};
    for (const Case& c : cases) {
        params.initialDir = c.dir;
        bool said = false, looked = false;
        // What the file dialog showed, seen while it ran.
        fs::path shownDir;
        bool hasList = false, listVisible = false, allInView = false;
        int columns = 0, looks = 0;
        // Declared after the variables its callback writes to, so it is destroyed before them.
        QTimer poll;
        // The real dialogs block in GetOpenFileName, so they are watched from a repeating timer. A
        // tick may find no window, the message box or the file dialog; the message box has to be
        // accepted before the file dialog can appear.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                said = box->text().contains(QString::fromStdString(c.dir));
                box->accept();
            } else if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
                looked = true;
                shownDir = dlg->directory().absolutePath().toStdString();
                if (auto* list = dlg->findChild<QTreeView*>()) {
                    hasList = true;
                    listVisible = list->isVisible();
                    columns = list->header()->count() - list->header()->hiddenSectionCount();
                    // The header's length is the total width of its visible sections. If that
                    // exceeds the viewport, some column can be reached only by scrolling.
                    allInView = list->header()->length() <= list->viewport()->width();
                }
                // On a loaded machine the first look may come before the dialog's layout: give
                // it a second to settle before judging what it shows.
                if ((hasList && listVisible && allInView) || ++looks >= 50)
                    dlg->reject();
            }
        });
        // Must start before the blocking call below. At 20 ms a tick, 50 looks make one second,
        // after which the file dialog is rejected even if its list never settled, so the test
        // fails instead of hanging.
        poll.start(20);
        EXPECT_FALSE(GetOpenFileName(params, nullptr));
        EXPECT_TRUE(looked) << c.dir;
        EXPECT_EQ(said, c.said) << c.dir;
        EXPECT_EQ(shownDir, c.shown);
        // The checks after this mean nothing without a list, so the test ends here if none was
        // found. Four is the number of columns Qt's file list has by default.
        ASSERT_TRUE(hasList) << "the dialog has its list";
        EXPECT_TRUE(listVisible) << "the list with its columns";
        EXPECT_GE(columns, 4);
        EXPECT_TRUE(allInView) << "every column in view";
    }
}

TEST(HelpTest, ContentsHelpOnHelpAndQuit) {
    TestDriver driver;
    // A missing help file is no failure of the call: the viewer opens and its page says that the
    // file cannot be found.
    ASSERT_TRUE(ShowHelp(nullptr, "NOHELP.HLP", HelpCommand::contents));
    EXPECT_TRUE(HelpViewerOpen());
    EXPECT_NE(HelpViewerPage().find("Cannot find the help file NOHELP.HLP"), std::string::npos);
    // Help on help replaces the page in the open viewer and does not need the named file.
    ShowHelp(nullptr, "NOHELP.HLP", HelpCommand::helpOnHelp);
    EXPECT_NE(HelpViewerPage().find("Using Help"), std::string::npos);
    ShowHelp(nullptr, "NOHELP.HLP", HelpCommand::quit);
    EXPECT_FALSE(HelpViewerOpen());
    // The driver records the closing call too, not just those that show a page.
    EXPECT_EQ(driver.HelpCalls().size(), 3u);
}

}  // namespace
}  // namespace platform
