// The colour-file commands, help and the About box.
#include <map>

#include "app/app_fixture.h"
#include "platform/gui/help.h"
#include "resources/menu.h"

using namespace app_testing;
using Msgs = std::vector<std::pair<std::string, std::string>>;

namespace {

// Opens the main window over a 16 x 16 image whose counts are all 1 and a colour file of 100
// entries, both named MAIN; that 100 is the state before any command.
class CommandsTest : public AppTest {
  protected:
    CommandsTest() {
        // Both files must be on disk before StartUp, whose first idle call loads the default
        // image.
        Put("MAIN.ZIM", ImageFile(
                            16, 16, 50, [](unsigned, unsigned) { return 1; }, 16, "MAIN"));
        Put("MAIN.CLR", ColorFile(100));
        Start();
        StartUp();
    }
    // Takes the messages from index first on. Callers note the list's size before a command, so
    // that earlier messages are left out of the comparison.
    Msgs After(std::size_t first) const {
        Msgs m;
        for (std::size_t i = first; i < driver.Messages().size(); ++i) {
            m.emplace_back(driver.Messages()[i].text, driver.Messages()[i].caption);
        }
        return m;
    }
};

}  // namespace

// The cases run in order on one window, and each builds on the last: cancelling keeps the 100
// entries, BLUE.CLR brings 7, and the failed open leaves those 7 in place.
TEST_F(CommandsTest, OpenColor) {
    Put("BLUE.CLR", ColorFile(7));
    struct Case {
        const char* what;
        platform::TestDriver::FileAnswer answer;
        Msgs messages;
        int entries;
    } cases[] = {
        {"cancelled", {false, "", {}}, {}, 100},
        {"opened", {true, "C:\\ZELTO", {"BLUE.CLR"}}, {}, 7},
        {"missing, and no DEFAULT.CLR either",
         {true, "C:\\ZELTO", {"NONE.CLR"}},
         {{"Can't open file", "Error"}, {"Unable to open color file", "C:\\ZELTO\\NONE.CLR"}},
         7},
    };
    for (const auto& c : cases) {
        const std::size_t first = driver.Messages().size();
        driver.AnswerFileDialog(c.answer);
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENCOLOR));
        EXPECT_EQ(After(first), c.messages) << c.what;
        EXPECT_EQ(win->Colors().npalentries, c.entries) << c.what;
    }
    const auto& p = driver.FileDialogs().front().params;
    EXPECT_EQ(p.defExt, "CLR");
    EXPECT_EQ(p.filters[0].description, "Color Files (*.CLR)");
    EXPECT_EQ(p.file, "MAIN") << "proposes the displayed image's name";
}

TEST_F(CommandsTest, SaveColorAs) {
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"KEPT"}});
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SAVECOLORAS));
    EXPECT_FALSE(driver.FileDialogs().back().open);
    // A name without extension gets .CLR; the file is the table as the load left it.
    const auto saved = ReadBytes(OnZelto("KEPT.CLR"));
    // The expected bytes come from the window's own table, so this checks that saving writes it
    // unchanged.
    const auto bytes = win->Colors().colortable.ToFileBytes();
    EXPECT_EQ(saved, std::vector<unsigned char>(bytes.begin(), bytes.end()));

    // A file that cannot be written says so.
    const std::size_t first = driver.Messages().size();
    // The fixture creates only C:\ZELTO, so there is no C:\NOWHERE to write to.
    driver.AnswerFileDialog({true, "C:\\NOWHERE", {"KEPT.CLR"}});
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SAVECOLORAS));
    EXPECT_EQ(After(first), (Msgs{{"Unable to open color file", "C:\\NOWHERE\\KEPT.CLR"}}));
}

TEST_F(CommandsTest, HelpAndAbout) {
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_HELPCONTENTS));
    EXPECT_TRUE(win->HelpUsed());
    EXPECT_TRUE(platform::HelpViewerOpen());
    EXPECT_NE(platform::HelpViewerPage().find("Zooming in"), std::string::npos)
        << "the program's own help text";
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_HELPONHELP));

    // The script is queued before the command so that it is waiting when the box opens.
    driver.AnswerDialog(
        platform::DialogScript()
            .Inspect([](platform::Dialog& d) { EXPECT_EQ(d.Template().caption, "About Zelto"); })
            .Press(platform::kIdOk));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_ABOUT));
    EXPECT_EQ(driver.DialogCaptions().back(), "About Zelto");

    // Closing tells the help viewer to quit.
    driver.Close(*win);
    EXPECT_FALSE(platform::HelpViewerOpen());
    ASSERT_FALSE(driver.HelpCalls().empty());
    EXPECT_EQ(driver.HelpCalls().back().second, static_cast<int>(platform::HelpCommand::quit));
}

// Builds the label each command's key should have and compares it with the item's text from the
// tab onward, so a key changed in one table alone fails here.
TEST(MainMenu, EachItemShowsTheKeyThatChoosesIt) {
    std::map<int, std::string> keyOf;
    for (const platform::AccelDef& a : MainAccelTable()) {
        // Relies on f1 to f12 being consecutive in Key: f5 lies four after f1, so n is 5 and the
        // label "\tF5". Keys outside 1 to 12 are looked up by name, and Enter and Escape get an
        // empty label.
        const int n = static_cast<int>(a.key) - static_cast<int>(platform::Key::f1) + 1;
        const std::map<platform::Key, std::string> named = {
            {platform::Key::altLeft, "\tAlt+Left"},
            {platform::Key::altRight, "\tAlt+Right"},
            {platform::Key::shiftF2, "\tShift+F2"}};
        keyOf[a.command] = n >= 1 && n <= 12    ? "\tF" + std::to_string(n)
                           : named.count(a.key) ? named.at(a.key)
                                                : "";
    }
    for (const platform::MenuPopupDef& popup : MainMenu()) {
        for (const platform::MenuItemDef& item : popup.items) {
            const std::size_t tab = item.text.find('\t');
            const std::string shown(tab == std::string_view::npos ? "" : item.text.substr(tab));
            // For a command with no key, operator[] adds an empty string, so its item must have no
            // tab text.
            EXPECT_EQ(shown, keyOf[item.command]) << item.text;
        }
    }
}
