// Back and Forward through the images shown, across sessions, the window's place, and
// bookmarks.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <fstream>

#include "app/app.h"
#include "app/app_fixture.h"
#include "app/bookmarks.h"
#include "app/history.h"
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

// The program's own start, which puts the window where the last session left it.
class StartTest : public HistoryTest {
  protected:
    ~StartTest() override { EndProgram(); }
    CMainWindow& StartProgram() {
        app = std::make_unique<CFractalApp>();
        EXPECT_TRUE(app->InitInstance(*platform::Application::Instance()));
        driver.ProcessEvents();
        return *app->MainWindow();
    }
    // The application gone, and with it what it gave the event loop.
    void EndProgram() {
        platform::Application::Instance()->SetIdleHandler({});
        platform::Application::Instance()->SetMainWindow(nullptr);
        app.reset();
    }
    std::unique_ptr<CFractalApp> app;
};

// The next start gives the client area the size it had and puts the window where it was, moved
// onto the screen where that lay off it; closing it again records the place it has, so that the
// window does not creep or grow from session to session.
TEST_F(StartTest, TheNextStartRestoresTheLastPlaceAndSize) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        WindowPlace last;
    } cases[] = {
        {"on the screen", {30, 40, 500, 300}},
        {"another size", {0, 10, 320, 240}},
        {"off to the right and above", {screen.right() + 200, -120, 400, 260}},
        {"off to the left and below", {-900, screen.bottom() + 50, 400, 260}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteWindowPlace(WindowPlaceFile(), c.last));
        CMainWindow& w = StartProgram();
        const platform::Rect frame = w.WindowRect();
        const platform::Rect client = w.BareClientRect();
        EXPECT_EQ(client.Width(), c.last.cx);
        EXPECT_EQ(client.Height(), c.last.cy);
        EXPECT_EQ(frame.left,
                  std::clamp(c.last.x, screen.left(), screen.right() + 1 - frame.Width()));
        EXPECT_EQ(frame.top,
                  std::clamp(c.last.y, screen.top(), screen.bottom() + 1 - frame.Height()));

        driver.Close(w);
        const std::optional<WindowPlace> saved = ReadWindowPlace(WindowPlaceFile());
        ASSERT_TRUE(saved);
        EXPECT_EQ((std::vector<int>{saved->x, saved->y, saved->cx, saved->cy}),
                  (std::vector<int>{frame.left, frame.top, client.Width(), client.Height()}));
        EndProgram();
    }
}

// Without a record of the last place, or with one that is damaged, the window makes room for
// MAIN's 640 x 480 on the screen.
TEST_F(StartTest, WithoutAUsableRecordTheWindowHoldsMain) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        const char* record;  // none: no file
    } cases[] = {
        {"no record", nullptr},
        {"an empty record", ""},
        {"no size", "30 40\n"},
        {"a size no screen has", "30 40 0 300\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(std::filesystem::path(WindowPlaceFile()).parent_path());
        std::filesystem::remove(WindowPlaceFile());
        if (c.record)
            std::ofstream(WindowPlaceFile()) << c.record;
        CMainWindow& w = StartProgram();
        EXPECT_EQ(w.BareClientRect().Width(), 640);
        EXPECT_EQ(w.BareClientRect().Height(), 480);
        const platform::Rect frame = w.WindowRect();
        EXPECT_TRUE(screen.contains(QRect(frame.left, frame.top, frame.Width(), frame.Height())));
        EndProgram();
    }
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

}  // namespace
