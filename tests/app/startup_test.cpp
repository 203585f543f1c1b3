// Start-up, the display check, the menu states and closing.
#include "app/app_fixture.h"

using namespace app_testing;

namespace {

// Checks what the main window reports just after it is made or started: whether the display is
// accepted, which image and title it opens with, and which menu items are usable. The display
// tests build windows directly after setting the display kind, while the others go through the
// fixture's Start and StartUp. Menus gathers the item states in one map so that a test can look
// them up by id.
struct MenuState {
    bool enabled, checked;
};

// Look up only the ids listed here. Indexing the map with another id inserts an entry with both
// flags false, so an EXPECT_FALSE on it would pass without having asked the window.
std::map<int, MenuState> Menus(CMainWindow& w) {
    std::map<int, MenuState> m;
    for (int id : {IDM_OPENCOLOR, IDM_VIEWDATA, IDM_VIEWIMAGE, IDM_VIEWCOMPUTE, IDM_ZOOM,
                   IDM_EDITCOLORS, IDM_COMPUTESELECT}) {
        m[id] = {w.MenuItemEnabled(id), w.MenuItemChecked(id)};
    }
    return m;
}

}  // namespace

TEST_F(AppTest, RefusedDisplaysShowTheirMessagesAndEnd) {
    struct Case {
        platform::DisplayKind kind;
        std::vector<std::string> texts;
    } cases[] = {
        {platform::DisplayKind::palette16,
         {"16 color driver not supported", "Unknown display driver type"}},
        {platform::DisplayKind::direct256, {"Unknown display driver type"}},
        {platform::DisplayKind::oldDriver, {"Win 3.0 or later video driver required"}},
    };
    for (const auto& c : cases) {
        // A driver for each case starts with no messages, so the texts compared below, in their
        // order, come from this window alone. The kind must be set before the window is
        // constructed, because the constructor does the check.
        platform::TestDriver d;
        platform::SetDisplayKind(c.kind);
        CMainWindow w(ReadProgramSettings(ComputeUse::window));
        EXPECT_FALSE(w.Display().created);
        std::vector<std::string> texts;
        for (const auto& m : d.Messages()) {
            texts.push_back(m.text);
            EXPECT_EQ(m.caption, "Exiting");
        }
        EXPECT_EQ(texts, c.texts);
    }
    platform::SetDisplayKind(platform::DisplayKind::direct);
    CMainWindow direct(ReadProgramSettings(ComputeUse::window));
    EXPECT_TRUE(direct.Display().created);
    EXPECT_TRUE(direct.Display().nopalette);
    EXPECT_FALSE(direct.Display().palettedev);
}

TEST_F(AppTest, StartUpOpensMainInColour) {
    Put("MAIN.ZIM",
        ImageFile(
            64, 48, 50, [](unsigned r, unsigned c) { return (r + c) % 50; }, 48, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    Start();
    StartUp();
    ASSERT_TRUE(win->DisplayedImage().IsOpen());
    EXPECT_EQ(win->Title(), "MAIN");
    EXPECT_TRUE(driver.Messages().empty());
    driver.ProcessEvents();
    EXPECT_TRUE(win->Selection().painted);
    // Centred: (640 - 64) / 2 = 288, (480 - 48) / 2 = 216. Count 0 is palette entry 0 there.
    const std::uint32_t corner = driver.RawPixel(*win, 288, 216);

    // The ten entries at each end of the 256-entry palette belong to the system, so an image
    // colour has to lie from 10 to 245.
    EXPECT_GE(corner, 10u);
    EXPECT_LE(corner, 245u);
    // The shift leaves the red byte of 0x00RRGGBB.
    EXPECT_EQ(driver.PresentedPixel(*win, 288, 216) >> 16, 0xFEu) << "the range starts red";
    // The margin shows the scroll-bar colour.
    EXPECT_EQ(driver.RawPixel(*win, 5, 5),
              platform::ColorToIndex(platform::SysColor(platform::SysColorId::scrollBar)));
}

TEST_F(AppTest, MenuStatesFollowImageViewAndComputation) {
    Start();
    // No image: the default one is missing.
    StartUp();
    EXPECT_EQ(
        Messages(),
        (std::vector<std::pair<std::string, std::string>>{
            {"Cannot open MAIN.ZIM\nC:\\ZELTO\\MAIN.ZIM: No such file or directory", "Error"}}));
    auto m = Menus(*win);
    EXPECT_TRUE(m[IDM_OPENCOLOR].enabled);
    EXPECT_FALSE(m[IDM_VIEWDATA].enabled);
    // View Image stays enabled without an image but is not checked, unlike the items that need
    // image data.
    EXPECT_TRUE(m[IDM_VIEWIMAGE].enabled);
    EXPECT_FALSE(m[IDM_VIEWIMAGE].checked);
    EXPECT_FALSE(m[IDM_VIEWCOMPUTE].enabled);
    EXPECT_FALSE(m[IDM_ZOOM].enabled);
    EXPECT_FALSE(m[IDM_EDITCOLORS].enabled);
    EXPECT_FALSE(m[IDM_COMPUTESELECT].enabled);
}
