// A damaged colour file, opened by the user or beside an image, is refused: a message, and the
// colours on screen and in the window's table stay as they were.
#include "editors_fixture.h"

using namespace editors_testing;

namespace {

class DamagedColorsTest : public EditorsTest {
  protected:
    // ColorFile() with its band count past the four the model holds.
    static std::vector<unsigned char> Damaged() {
        auto b = ColorFile(20);
        b[CColorTable::kNBandsOffset] = 5;
        return b;
    }
    std::vector<std::uint8_t> Model() const {
        const auto b = win->Colors().colortable.ToFileBytes();
        return {b.begin(), b.end()};
    }
    bool SaidDamaged(const std::string& name) const {
        const auto& m = driver.Messages();
        return !m.empty() && m.back().caption == "Damaged Color File" &&
               m.back().text.find(name) != std::string::npos;
    }
};

}  // namespace

TEST_F(DamagedColorsTest, RefusedWhenOpenedAndBesideAnImage) {
    for (auto kind : {platform::DisplayKind::palette, platform::DisplayKind::direct}) {
        SCOPED_TRACE(kind == platform::DisplayKind::palette ? "palette" : "direct");
        OpenMain(ColorFile(), kind);
        const auto shown = Shown();
        const auto model = Model();
        const auto palette = win->Colors().palette.Entries();

        Put("HURT.CLR", Damaged());
        driver.AnswerFileDialog({true, "C:\\ZELTO", {"HURT.CLR"}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENCOLOR));
        EXPECT_TRUE(SaidDamaged("HURT.CLR"));
        EXPECT_EQ(Shown(), shown);
        EXPECT_EQ(Model(), model);
        EXPECT_EQ(win->Colors().palette.Entries(), palette);

        // An image whose colour file is damaged opens in the colours shown before.
        Put("HURT.ZIM", ImageFile(64, 48, 50, Ramp(), 48, "HURT"));
        driver.AnswerFileDialog({true, "C:\\ZELTO", {"HURT.ZIM"}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENIMAGE));
        EXPECT_TRUE(SaidDamaged("HURT.CLR"));
        EXPECT_TRUE(win->DisplayedImage().IsOpen());
        EXPECT_EQ(win->Title(), "HURT");
        EXPECT_EQ(Shown(), shown) << "the same counts in the same colours";
        EXPECT_EQ(Model(), model);
        win.reset();
    }
}
