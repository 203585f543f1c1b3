// Back and Forward through the images shown, across sessions, the window's place, and
// bookmarks.
#include <fstream>

#include "app/app_fixture.h"
#include "app/bookmarks.h"
#include "app/history.h"
#include "platform/dos_path.h"
#include "resources/dialogs.h"

using namespace app_testing;

namespace {

TEST(ImageHistory, StepsLikeABrowserAndKeepsItsPlaceInTheFile) {
    testing_support::TempDir tmp;
    const std::string file = (tmp.Path() / "state" / "zelto" / "history").string();
    ImageHistory h(file);
    EXPECT_FALSE(h.Current());
    EXPECT_FALSE(h.Back());
    for (const char* p : {"C:\\Z\\A.ZIM", "C:\\Z\\B.ZIM", "c:\\z\\b.zim", "C:\\Z\\C.ZIM"})
        h.Visit(p);
    EXPECT_EQ(h.Entries(),
              (std::vector<std::string>{"C:\\Z\\A.ZIM", "C:\\Z\\B.ZIM", "C:\\Z\\C.ZIM"}))
        << "the one shown again is not added";
    EXPECT_EQ(h.Back(), "C:\\Z\\B.ZIM");
    EXPECT_EQ(h.Back(), "C:\\Z\\A.ZIM");
    EXPECT_FALSE(h.Back());
    EXPECT_EQ(h.Forward(), "C:\\Z\\B.ZIM");
    ASSERT_TRUE(h.Save());

    // A new session finds the place; a new image there drops what was ahead.
    ImageHistory again(file);
    EXPECT_EQ(again.Current(), "C:\\Z\\B.ZIM");
    EXPECT_TRUE(again.CanGoForward());
    again.Visit("C:\\Z\\D.ZIM");
    EXPECT_EQ(again.Entries(),
              (std::vector<std::string>{"C:\\Z\\A.ZIM", "C:\\Z\\B.ZIM", "C:\\Z\\D.ZIM"}));
    EXPECT_FALSE(again.CanGoForward());
    again.Visit("C:\\Z\\E\nF.ZIM");  // a line break would make two entries of the file
    EXPECT_EQ(again.Entries().size(), 3u);
}

TEST(ImageHistory, KeepsTheNewestEntriesAndReadsAnyFile) {
    testing_support::TempDir tmp;
    const std::string file = (tmp.Path() / "history").string();
    ImageHistory h(file);
    for (std::size_t i = 0; i < ImageHistory::kMaxEntries + 5; ++i)
        h.Visit("C:\\Z\\" + std::to_string(i) + ".ZIM");
    EXPECT_EQ(h.Entries().size(), ImageHistory::kMaxEntries);
    EXPECT_EQ(h.Entries().front(), "C:\\Z\\5.ZIM");
    EXPECT_EQ(h.Current(), "C:\\Z\\" + std::to_string(ImageHistory::kMaxEntries + 4) + ".ZIM");

    const struct {
        const char* text;
        std::optional<std::string> current;
    } files[] = {
        {"", std::nullopt},
        {"C:\\A.ZIM\r\nC:\\B.ZIM\r\n", "C:\\B.ZIM"},  // no place: the last
        {"> C:\\A.ZIM\n\n\nC:\\B.ZIM", "C:\\A.ZIM"},
        {"\x01\x02\xff", "\x01\x02\xff"},
    };
    for (const auto& f : files) {
        std::ofstream(file, std::ios::trunc) << f.text;
        EXPECT_EQ(ImageHistory(file).Current(), f.current) << f.text;
    }
}

TEST(WindowPlace, RoundTripAndDamagedFiles) {
    testing_support::TempDir tmp;
    const std::string file = (tmp.Path() / "state" / "zelto" / "window").string();
    EXPECT_FALSE(ReadWindowPlace(file));
    ASSERT_TRUE(WriteWindowPlace(file, {-20, 30, 800, 600}));
    const auto p = ReadWindowPlace(file);
    ASSERT_TRUE(p);
    EXPECT_EQ((std::vector<int>{p->x, p->y, p->cx, p->cy}), (std::vector<int>{-20, 30, 800, 600}));
    for (const char* bad : {"1 2 3", "1 2 0 5", "1 2 99999 5", "x y 1 1"}) {
        std::ofstream(file, std::ios::trunc) << bad;
        EXPECT_FALSE(ReadWindowPlace(file)) << bad;
    }
}

class HistoryTest : public AppTest {
  protected:
    HistoryTest() {
        for (const char* name : {"MAIN", "TWO", "THREE"}) {
            Put(std::string(name) + ".ZIM",
                ImageFile(
                    16, 12, 50, [](unsigned, unsigned) { return 3; }, 12, name));
            Put(std::string(name) + ".CLR", ColorFile());
        }
    }
    void Open(const std::string& name) {
        driver.AnswerFileDialog({true, "C:\\ZELTO", {name + ".ZIM"}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENIMAGE));
        ASSERT_EQ(win->Title(), name);
    }
    void Restart() {
        driver.Close(*win);
        win.reset();
        Start();
        StartUp();
    }
};

TEST_F(HistoryTest, BackAndForwardAcrossThreeImagesAndARestart) {
    Start();
    StartUp();
    EXPECT_FALSE(win->MenuItemEnabled(IDM_BACK));
    Open("TWO");
    Open("THREE");
    const struct {
        platform::Key key;
        const char* shown;
        bool back, forward;
    } steps[] = {
        {platform::Key::altLeft, "TWO", true, true},
        {platform::Key::altLeft, "MAIN", false, true},
        {platform::Key::altLeft, "MAIN", false, true},  // nothing before the first
        {platform::Key::altRight, "TWO", true, true},
    };
    for (const auto& s : steps) {
        driver.PressKey(*win, s.key);
        EXPECT_EQ(win->Title(), s.shown);
        EXPECT_EQ(win->MenuItemEnabled(IDM_BACK), s.back) << s.shown;
        EXPECT_EQ(win->MenuItemEnabled(IDM_FORWARD), s.forward) << s.shown;
    }

    // The next session opens the image last shown, in its colours, and steps on from there.
    Restart();
    EXPECT_EQ(win->Title(), "TWO");
    EXPECT_EQ(win->DisplayedImage().Path(), "C:\\ZELTO\\TWO.ZIM");
    driver.ChooseMenu(*win, IDM_FORWARD);
    EXPECT_EQ(win->Title(), "THREE");
    driver.ChooseMenu(*win, IDM_BACK);
    driver.ChooseMenu(*win, IDM_BACK);
    EXPECT_EQ(win->Title(), "MAIN");
    EXPECT_TRUE(driver.Messages().empty());

    // The image last shown gone: MAIN.
    Open("THREE");
    std::filesystem::remove(OnZelto("THREE.ZIM"));
    Restart();
    EXPECT_EQ(win->Title(), "MAIN");
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(HistoryTest, ClosingKeepsTheWindowsSizeForTheNextStart) {
    Start(700, 500);
    StartUp();
    driver.Close(*win);
    const auto place = ReadWindowPlace(WindowPlaceFile());
    ASSERT_TRUE(place);
    EXPECT_EQ(place->cx, 700);
    EXPECT_EQ(place->cy, 500);
}

TEST_F(HistoryTest, ABookmarkIsADescriptionThatOpensOrComputesItsImage) {
    Start();
    StartUp();
    Open("TWO");
    // A name that is no plain file name is refused in the dialog, which stays open.
    driver.AnswerDialog(platform::DialogScript()
                            .SetText(IDC_BOOKMARKNAME, "../up")
                            .Press(platform::kIdOk)
                            .SetText(IDC_BOOKMARKNAME, "Sea horse")
                            .Press(platform::kIdOk));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_ADDBOOKMARK));
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].caption, "Add Bookmark");
    const auto file = tmp.Path() / "data" / "zelto" / "bookmarks" / "Sea horse.dsc";
    const auto bytes = ReadBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("IMAGEDESC TWO"), std::string::npos) << text;
    EXPECT_EQ(win->StatusText(), "Bookmarked Sea horse in " + file.string());
    EXPECT_EQ(BookmarkNames(), std::vector<std::string>{"Sea horse"});

    // Opened from the list: its image, as Open Image opens it.
    Open("THREE");
    driver.AnswerDialog(
        platform::DialogScript().Select(IDC_BOOKMARKLIST, 0).Press(platform::kIdOk));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_BOOKMARKS));
    EXPECT_EQ(win->Title(), "TWO");

    // Its image gone: computed again from the bookmark.
    Open("MAIN");
    std::filesystem::remove(OnZelto("TWO.ZIM"));
    driver.AnswerDialog(platform::DialogScript().Press(platform::kIdOk));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_BOOKMARKS));
    ASSERT_TRUE(win->Job().active);
    EXPECT_EQ(win->Job().header.Name(), "TWO");
    RunUntilDone();
    EXPECT_EQ(ReadBytes(OnZelto("TWO.ZIM")).size(), ImageHeader::kSize + 16u * 12 * 2);

    // Removed after a Yes; then there are none.
    driver.AnswerDialog(platform::DialogScript().Press(IDC_BOOKMARKREMOVE));
    driver.AnswerMessageBox(platform::kIdYes);
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_BOOKMARKS));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(driver.Messages().back().caption, "Bookmarks");
    EXPECT_TRUE(BookmarkNames().empty());
}

TEST_F(HistoryTest, BookmarksNeedNoDriveToReachTheirDirectory) {
    // No Z: drive: the data directory, outside C:, has no DOS name.
    std::ofstream(tmp.Path() / "config" / "zelto" / "zelto.ini") << "[Drives]\nZ=\n";
    platform::ReloadDrives();
    Start();
    StartUp();
    Open("TWO");
    driver.AnswerDialog(
        platform::DialogScript().SetText(IDC_BOOKMARKNAME, "Far").Press(platform::kIdOk));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_ADDBOOKMARK));
    const auto file = tmp.Path() / "data" / "zelto" / "bookmarks" / "Far.dsc";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(win->StatusText(), "Bookmarked Far in " + file.string());
    Open("MAIN");
    driver.AnswerDialog(
        platform::DialogScript().Select(IDC_BOOKMARKLIST, 0).Press(platform::kIdOk));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_BOOKMARKS));
    EXPECT_EQ(win->Title(), "TWO");
}

}  // namespace
