// A damaged colour file, opened by the user or beside an image, is refused: a message, and the
// colours on screen and in the window's table stay as they were.
#include <functional>

#include "editors_fixture.h"
#include "interchange/description.h"

using namespace editors_testing;

namespace {

class DamagedColorsTest : public EditorsTest {
  protected:
    // ColorFile() with its band count past the four the model holds.
    static std::vector<unsigned char> Damaged() {
        // Starts from a sound file and changes a single byte, so the band count is the only reason
        // to refuse it.
        auto b = ColorFile(20);
        b[CColorTable::kNBandsOffset] = 5;
        return b;
    }
    // The table as the bytes it would be saved as, copied into a vector that stays the same when
    // the window's table changes or the window goes.
    std::vector<std::uint8_t> Model() const {
        const auto b = win->Colors().colortable.ToFileBytes();
        return {b.begin(), b.end()};
    }
    // Looks at the latest message only. The test for an empty list has to come first, because
    // back() needs an element.
    bool SaidDamaged(const std::string& name) const {
        const auto& m = driver.Messages();
        return !m.empty() && m.back().caption == "Damaged Color File" &&
               m.back().text.find(name) != std::string::npos;
    }
};

}  // namespace

TEST_F(DamagedColorsTest, RefusedWhenOpenedAndBesideAnImage) {
    // Runs on both kinds of display, since colours reach the screen by way of the palette on one
    // and directly on the other.
    for (auto kind : {platform::DisplayKind::palette, platform::DisplayKind::direct}) {
        SCOPED_TRACE(kind == platform::DisplayKind::palette ? "palette" : "direct");
        OpenMain(ColorFile(), kind);
        // Screen, table and palette are noted separately, because a refused load could leave one
        // of them changed and the others not.
        const auto shown = Shown();
        const auto model = Model();
        const auto palette = win->Colors().palette.Entries();

        Put("HURT.CLR", Damaged());
        // The answer must be waiting before the menu command opens the file dialog.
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
        // Closes the window before the next pass opens one for the other display kind.
        win.reset();
    }
}

TEST_F(DamagedColorsTest, EveryColourFileZeltoWritesLoadsAgain) {
    // A file of the old program: empty ranges of negative length, which loading purges.
    const auto old = Table({RangeSpec{HIS, -5}, RangeSpec{RGB, 20},
                            RangeSpec{PURE, static_cast<std::int16_t>(0x8000)}},
                           {{0, {0, 1, 2}}, {30, {2, 1}}});
    const std::string out = "C:\\ZELTO\\OUT.CLR";
    const struct {
        // Each case takes a different way to write the same file, OUT.CLR, and the loop below then
        // loads it without knowing which one it was.
        const char* what;
        std::function<void()> write;  // writes OUT.CLR
    } cases[] = {
        {"the Color Editor at the table's edges",
         [&] {
             OpenMain();
             driver.AnswerFileDialog({true, "C:\\ZELTO", {"OUT.CLR"}});
             // Slot 7 and size 32767 are the highest values the editor takes. OK then asks for a
             // file name, so both answers are queued before the command.
             driver.AnswerDialog(platform::DialogScript()
                                     .SetText(kBandRows[0].rngs, "0,1,7")
                                     .SetText(kRangeRows[0].size, "32767")
                                     .Press(platform::kIdOk));
             Command(IDM_EDITCOLORS);
         }},
        {"Save Colors As after loading the old file",
         [&] {
             OpenMain(old);
             ASSERT_EQ(win->Colors().colortable.NRanges(), 1) << "the empty ranges purged";
             driver.AnswerFileDialog({true, "C:\\ZELTO", {"OUT.CLR"}});
             Command(IDM_SAVECOLORAS);
         }},
        {"a description at the table's edges",
         [&] {
             ComputeSetup s;
             s.iterationDepth = "100";
             // Range 0 has size 0, range 1 has the largest size, and the band's list names slot 7,
             // which has no range.
             const Description d = ParseDescriptionText(
                 "RANGE 0 0 PURE REDTOGREEN (0,0,0)\nRANGE 1 32767 HIS REDTOBLUE (1,2,3)-(4,5,6)\n"
                 "BAND 0 9 1 0 (1,0,7) CONCATENATE\nIMAGEDESC OUT\n");
             ASSERT_TRUE(DescriptionRefusal(d).empty());
             ASSERT_TRUE(ApplyDescription(d, s, "C:", "\\ZELTO\\").colorWritten);
         }},
        {"the copy of the old file for a new image",
         [&] {
             // This way needs no window: the old file goes to disk and is copied directly.
             Put("OLD.CLR", old);
             ASSERT_EQ(CopyColorFile("OLD", "C:\\ZELTO\\OLD.CLR", "OUT", out, 100).status,
                       ColorCopyResult::Status::kCopied);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        // Closes the window where a case opened one, so the file is judged apart from it.
        win.reset();
        // A failed ASSERT inside write leaves only that lambda, so the loop has to make sure that
        // a file was written.
        ASSERT_TRUE(std::filesystem::exists(OnZelto("OUT.CLR")));
        // A fresh table, so that nothing from the writing side can stand in for what the file
        // holds.
        CColorTable t;
        const ColorLoadResult r = LoadColorFile(t, out, 500, nullptr);
        EXPECT_TRUE(r) << MessageFor(r).text;
        // Loading without an error is not enough: at least one range must be left, and none of
        // them may be empty.
        EXPECT_GE(t.NRanges(), 1);
        for (int i = 0; i < t.NRanges(); ++i)
            EXPECT_GT(t.Range(i).length, 0) << i;
        // Otherwise the next case could pass on the file left by this one.
        std::filesystem::remove(OnZelto("OUT.CLR"));
    }
}
