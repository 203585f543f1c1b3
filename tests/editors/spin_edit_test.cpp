// The spin edit: arrow steps, refused steps, character filtering, in the program's dialogs.
#include "editors/spin_edit.h"
#include "editors_fixture.h"
#include "platform/gui/control_class.h"

using namespace editors_testing;
using platform::DialogScript;

namespace {

// A dialog of one edit, for the notification.
constexpr platform::ControlDef kOneEdit[] = {
    {10, platform::ControlKind::edit, "", 0, 0, 40, 12},
};
// The template's one item has id 10. The notification test also binds to id 11 and relies on its
// absence here.
constexpr platform::DialogTemplate kOneEditTemplate{"T",     0, 0, 60, 20, 8, "MS Sans Serif",
                                                    kOneEdit};

// Runs Setup Animation with a script; the speed field is a spin edit with stacked arrows.
class SpinEditTest : public EditorsTest {
  protected:
    // No image is opened here. The tests that need the Color Editor first write the MAIN files and
    // then call StartUp themselves, in the order OpenMain uses.
    void SetUp() override { Start(); }
    // The script has to be queued before the command, because the command returns only when the
    // dialog has closed; for the same reason each script ends with a press that closes it.
    void RunAnimationDialog(DialogScript script) {
        driver.AnswerDialog(std::move(script));
        Command(IDM_SETUPANIM);
    }
};

}  // namespace

// A step is taken only if the text reads as a number and the result is not negative. From 0 down
// would give -1, and 32767 up wraps to -32768 in 16 bits; both are refused with a beep and the
// text stays. Blanks around a number are accepted and dropped, so " 41 " becomes "42".
TEST_F(SpinEditTest, ArrowStepsOnTheSpeedField) {
    struct Case {
        const char* what;
        std::string text;
        bool upper;
        std::string after;
        int beeps;
    } cases[] = {
        {"up from 7", "7", true, "8", 0},
        {"down from 7", "7", false, "6", 0},
        {"down from 0", "0", false, "0", 1},
        {"up from 32767 wraps and is refused", "32767", true, "32767", 1},
        {"empty", "", true, "", 1},
        {"no integer", "12x", true, "12x", 1},
        {"blanks around a number", " 41 ", true, "42", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text, selected;
        int focus = 0, beeps = -1;
        RunAnimationDialog(DialogScript()
                               .SetText(IDC_AN_SPEED, c.text)
                               .Inspect([&](platform::Dialog& d) {
                                   // The focus is moved away so that finding it on the speed field
                                   // later is the arrow's doing. The beep count is taken after the
                                   // text is set, so only beeps from the click are counted.
                                   d.SetFocus(IDC_AN_FORWARD);
                                   beeps = driver.Beeps();
                               })
                               .ClickArrow(IDC_AN_ARROWS, c.upper)
                               .Inspect([&](platform::Dialog& d) {
                                   text = d.GetItemText(IDC_AN_SPEED);
                                   selected = d.SelectedText(IDC_AN_SPEED);
                                   focus = d.FocusId();
                                   // Until here the variable held the count before the click; from
                                   // now on it holds the difference.
                                   beeps = driver.Beeps() - beeps;
                               })
                               .Press(platform::kIdCancel));
        EXPECT_EQ(text, c.after);
        // The selection is made after a refused step as well, so the next typed digit replaces the
        // whole text. For the empty field both sides are the empty string.
        EXPECT_EQ(selected, c.after) << "the whole text is selected";
        EXPECT_EQ(focus, IDC_AN_SPEED);
        EXPECT_EQ(beeps, c.beeps);
    }
}

// The same `true` that steps up on the stacked arrows means the left arrow here, and left steps
// down: 7 becomes 6, while the right arrow makes it 8.
TEST_F(SpinEditTest, SideBySideArrowsStepLeftDownAndRightUp) {
    Put("MAIN.ZIM", ImageFile(64, 48, 50, Ramp(), 48, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    StartUp();
    std::string left, right;
    // This answers the Color Editor and opens the Palette Color Editor from it, which then takes
    // the script queued next.
    driver.AnswerDialog(DialogScript().Press(kRangeRows[0].start));
    driver.AnswerDialog(DialogScript()
                            .SetText(kRgbEdits[0], "7")
                            .ClickArrow(kRgbArrows[0], true)
                            .Inspect([&](platform::Dialog& d) { left = d.GetItemText(316); })
                            .SetText(kRgbEdits[0], "7")
                            .ClickArrow(kRgbArrows[0], false)
                            .Inspect([&](platform::Dialog& d) { right = d.GetItemText(316); })
                            .Press(platform::kIdCancel));
    Command(IDM_EDITCOLORS);
    EXPECT_EQ(left, "6");
    EXPECT_EQ(right, "8");
    EXPECT_EQ(driver.Beeps(), 0);
}

// Only the two line codes may act. kEndScroll matters most, as it follows the line code of an
// arrow click: an edit that reacted to it would act twice for one click.
TEST_F(SpinEditTest, OtherScrollCodesChangeNothing) {
    for (int code : {platform::kPageUp, platform::kPageDown, platform::kThumbTrack, platform::kTop,
                     platform::kEndScroll}) {
        SCOPED_TRACE(code);
        std::string text, selected;
        int focus = 0;
        RunAnimationDialog(DialogScript()
                               .SetText(IDC_AN_SPEED, "7")
                               .Inspect([&](platform::Dialog& d) {
                                   d.SetFocus(IDC_AN_FORWARD);
                                   // The codes are sent straight to the edit, as no arrow click
                                   // would produce most of them, and in both directions because
                                   // the program has stacked and side by side arrows.
                                   for (bool vertical : {true, false})
                                       platform::SendScrollMessage(d.ItemHandle(IDC_AN_SPEED),
                                                                   vertical, code);
                                   text = d.GetItemText(IDC_AN_SPEED);
                                   selected = d.SelectedText(IDC_AN_SPEED);
                                   focus = d.FocusId();
                               })
                               .Press(platform::kIdCancel));
        EXPECT_EQ(text, "7");
        // An accepted or refused step would select the text and take the focus, so an empty
        // selection and an unmoved focus show that the code was ignored altogether.
        EXPECT_EQ(selected, "");
        EXPECT_EQ(focus, IDC_AN_FORWARD);
    }
    EXPECT_EQ(driver.Beeps(), 0);
}

TEST_F(SpinEditTest, EveryFieldTakesDigitsAndBackspaceOnly) {
    Put("MAIN.ZIM", ImageFile(64, 48, 50, Ramp(), 48, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    StartUp();
    // Every spin edit of the program, by dialog.
    std::vector<int> colorEditor;
    // The ids come from the tables of dialog rows, so a row added there is tested without a change
    // here.
    for (const auto& b : kBandRows)
        colorEditor.insert(colorEditor.end(), {b.start, b.rep, b.off});
    for (const auto& r : kRangeRows)
        colorEditor.push_back(r.size);
    const std::vector<int> paletteColor{316, 337, 338, 351, 352, 353};

    std::vector<std::string> failures;
    // The returned step runs later, inside a dialog, when the list passed in may be gone; it
    // therefore holds a copy of ids and refers to the rest of the test's variables.
    auto typeInto = [&](const std::vector<int>& ids) {
        return [&, ids](platform::Dialog& d) {
            for (int id : ids) {
                d.SetItemText(id, "12");
                const int before = driver.Beeps();
                // The typing step is taken out of a script and run at once on the open dialog, so
                // the text and beeps can be checked between two inputs. The string has five
                // characters, the blank included, and each must beep.
                DialogScript().Type(id, "a-. Z").steps[0](d);
                if (d.GetItemText(id) != "12" || driver.Beeps() - before != 5)
                    failures.push_back("refused characters in " + std::to_string(id));
                DialogScript().Type(id, "3\b\b").steps[0](d);
                // "12" becomes "123" with the digit, then "12" and "1" with the backspaces. The
                // beep count must still be the 5 of the refused characters, so accepted keys are
                // silent.
                if (d.GetItemText(id) != "1" || driver.Beeps() != before + 5)
                    failures.push_back("digit and backspace in " + std::to_string(id));
            }
        };
    };
    RunAnimationDialog(DialogScript().Inspect(typeInto({IDC_AN_SPEED})).Press(platform::kIdCancel));
    // The press in the middle opens the Palette Color Editor, which takes the script queued after
    // this one; the Cancel here runs when that dialog has closed.
    driver.AnswerDialog(DialogScript()
                            .Inspect(typeInto(colorEditor))
                            .Press(kRangeRows[0].start)
                            .Press(platform::kIdCancel));
    driver.AnswerDialog(DialogScript().Inspect(typeInto(paletteColor)).Press(platform::kIdCancel));
    Command(IDM_EDITCOLORS);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(driver.Unanswered(), 0);
}

TEST_F(SpinEditTest, RejectionNotifiesTheDialogWhichMayKeepItQuiet) {
    // A dialog that answers the notification with -1 silences the beep.
    struct Quiet : platform::Dialog {
        Quiet() : Dialog(kOneEditTemplate, nullptr) {}
        bool OnInitDialog() override {
            edit.BindToDialogItem(10, *this, SES_DIGITS);
            // The template has no item 11, so this bind must return false and leave edit2 unbound.
            // The flag starts as true so that the false can only come from here.
            missing = edit2.BindToDialogItem(11, *this, SES_DIGITS);
            return true;
        }
        // Every notice is recorded before the reply, and the reply decides about the beep: -1
        // keeps it quiet, 0 lets it sound.
        long OnCommand(int id, int code) override {
            notices.emplace_back(id, code);
            return answer;
        }
        CSpinEdit edit, edit2;
        bool missing = true;
        long answer = -1;
        std::vector<std::pair<int, int>> notices;
    } d;
    // The answer is -1 while "x" is refused and 0 while "y" is, which gives two notices and one
    // beep. The cast holds because the only dialog this script can meet is d.
    driver.AnswerDialog(
        DialogScript()
            .Type(10, "x")
            .Inspect([](platform::Dialog& dd) { static_cast<Quiet&>(dd).answer = 0; })
            .Type(10, "y")
            .Press(platform::kIdCancel));
    d.DoModal();
    EXPECT_FALSE(d.missing);
    EXPECT_FALSE(d.edit2.IsBound());
    EXPECT_EQ(d.notices,
              (std::vector<std::pair<int, int>>{{10, SEN_REJECTED}, {10, SEN_REJECTED}}));
    EXPECT_EQ(driver.Beeps(), 1) << "only the second, unanswered, rejection beeps";
}
