/*
 * Checks the dialog layer from number parsing and unit mapping up to whole modal dialogs. The
 * dialog tests queue a DialogScript on a TestDriver and then call DoModal, which plays the script
 * while the dialog is open, so queueing has to come first. Probe stands in for an application
 * dialog: its overrides note the notifications, scroll codes and draw requests they get, and the
 * tests compare those lists after DoModal has returned. Values readable only while the dialog is
 * open are copied out by Inspect callbacks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QAbstractSlider>
#include <array>

#include "platform/gui/dialog.h"
#include "platform/gui/test_driver.h"

namespace platform {
namespace {

// Spaces around the number are allowed, but anything else after it, including a second number as
// in "1 2", makes the result empty instead of a partial value.
TEST(ParseItemIntTest, ReadsAsTheOldIntegerReaderDid) {
    struct Case {
        const char* text;
        bool isSigned;
        std::optional<int> want;
    };
    // The limits are those of 16-bit integers: -32768 to 32767 when signed, 0 to 65535 when not.
    // So 65535 is read as unsigned while 32768 is refused as signed, and a minus sign is refused
    // for the unsigned reading even when the digits would fit.
    const Case cases[] = {
        {"42", true, 42},
        {"   42", true, 42},
        {"42  ", true, 42},
        {"-17", true, -17},
        {"+17", true, 17},
        {"-17", false, std::nullopt},
        {"32767", true, 32767},
        {"32768", true, std::nullopt},
        {"-32768", true, -32768},
        {"-32769", true, std::nullopt},
        {"65535", false, 65535},
        {"65536", false, std::nullopt},
        {"999999999999", true, std::nullopt},
        {"", true, std::nullopt},
        {"   ", true, std::nullopt},
        {"-", true, std::nullopt},
        {"12a", true, std::nullopt},
        {"abc", true, std::nullopt},
        {"1 2", true, std::nullopt},
        {"0", false, 0},
        {"007", true, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseItemInt(c.text, c.isSigned), c.want) << '"' << c.text << '"' << c.isSigned;
}

TEST(DialogUnitsTest, QuarterCharacterAcrossEighthDown) {
    struct Case {
        Rect units;
        DialogBaseUnits base;
        Rect px;
    };
    // Horizontal units are quarters of base.cx and vertical units eighths of base.cy, rounded to
    // the nearest pixel. In the last row 1 * 5 / 4 = 1.25 gives 1, 1 * 13 / 8 = 1.625 gives 2, 3 *
    // 5 / 4 = 3.75 gives 4 and 3 * 13 / 8 = 4.875 gives 5.
    const Case cases[] = {
        {{0, 0, 4, 8}, {6, 13}, {0, 0, 6, 13}},
        {{10, 12, 30, 24}, {6, 13}, {15, 20, 45, 39}},  // 19.5 rounds up
        {{1, 1, 3, 3}, {5, 13}, {1, 2, 4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapDialogRect(c.units, c.base), c.px);
}

// The numbers are x, y, width and height in dialog units. The tests name these controls by literal
// id, so an id changed here must be changed in Probe and in the scripts as well. 107 is disabled
// on purpose: its draw request must carry the disabled state.
constexpr ControlDef kControls[] = {
    {101, ControlKind::edit, "", 8, 22, 63, 12, kWsBorder | kEsUpperCase | kEsAutoHScroll},
    {102, ControlKind::checkBox, "&Square", 8, 40, 60, 10},
    {103, ControlKind::autoRadio, "One", 80, 10, 40, 10, kWsGroup},
    {104, ControlKind::autoRadio, "Two", 80, 22, 40, 10},
    {105, ControlKind::dropDownList, "", 80, 40, 41, 55},
    {106, ControlKind::hScrollBar, "", 4, 60, 77, 10},
    {107, ControlKind::ownerDrawButton, "", 88, 60, 27, 29, kWsDisabled},
    {kIdStatic, ControlKind::staticCenter, "Label", 8, 8, 40, 8},
    {kIdOk, ControlKind::defPushButton, "Ok", 20, 90, 40, 14},
    {kIdCancel, ControlKind::pushButton, "Cancel", 70, 90, 40, 14},
};
constexpr DialogTemplate kTemplate{"Test Box", 6, 18, 130, 110, 8, "MS Sans Serif", kControls};

// No module or test registers this class name, so creating the control has to fail.
constexpr ControlDef kMissingClass[] = {
    {1, ControlKind::custom, "", 0, 0, 10, 10, 0, "NoSuchClass"},
};
constexpr DialogTemplate kMissingTemplate{"Missing",    0, 0, 50, 50, 8, "MS Sans Serif",
                                          kMissingClass};

class Probe : public Dialog {
  public:
    Probe() : Dialog(kTemplate, nullptr) {}
    // Runs inside DoModal before the script starts. The text set in 101 already sends a change
    // notification, which is the first entry the notification test expects, and the range 0 to 255
    // is what later limits a position of 300.
    bool OnInitDialog() override {
        AddListString(105, "His");
        AddListString(105, "Rgb");
        SetScrollRange(106, 0, 255);
        SetItemText(101, "abc");
        return true;
    }
    // Records the pair without calling the base class, so the list shows what arrived here and in
    // which order.
    long OnCommand(int id, int code) override {
        commands.emplace_back(id, code);
        return 0;
    }
    void OnHScroll(int id, int code, int pos) override { scrolls.push_back({id, code, pos}); }
    // The id is cast so that it fits one array of unsigned values with the action and the state.
    // The buffer size is kept because the test expects a buffer as large as the button, not as
    // large as the dialog.
    void OnDrawItem(DrawItem& item) override {
        draws.push_back({static_cast<unsigned>(item.id), item.action, item.state});
        drawnSize = {item.fb.Width(), item.fb.Height()};
        item.fb.Fill(item.rect, Color::PaletteIndex(42));
    }
    std::vector<std::pair<int, int>> commands;
    std::vector<std::array<int, 3>> scrolls;
    std::vector<std::array<unsigned, 3>> draws;
    std::pair<int, int> drawnSize;
};

TEST(DialogTest, ControlsSitWhereTheTemplateSays) {
    TestDriver driver;
    Probe d;
    std::vector<std::pair<int, Rect>> rects;
    Rect client;
    // The rectangles are collected while the dialog is open and compared afterwards. The drop-down
    // list 105 is left out, since the height in its template entry also counts the opened list.
    driver.AnswerDialog(DialogScript().Inspect([&](Dialog& dlg) {
        client = dlg.ClientRect();
        for (int id : {101, 102, 103, 106, 107, 1, 2})
            rects.emplace_back(id, dlg.ItemRect(id));
    }));
    d.DoModal();
    DialogBaseUnits b = BaseUnitsOf(8, "MS Sans Serif");
    // With base units of zero the expected and the actual rectangles could both be empty and agree
    // for nothing.
    ASSERT_GT(b.cx, 0);
    EXPECT_EQ(client, MapDialogRect(Rect{0, 0, 130, 110}, b));
    for (auto& [id, r] : rects) {
        const ControlDef* def = nullptr;
        for (const ControlDef& c : kControls)
            if (c.id == id)
                def = &c;
        ASSERT_TRUE(def);
        // The template stores a size while Rect stores edges: control 103 at 80, 10 with size 40
        // by 10 becomes {80, 10, 120, 20} before it is mapped.
        EXPECT_EQ(r, MapDialogRect(Rect{def->x, def->y, def->x + def->cx, def->y + def->cy}, b))
            << id;
    }
}

TEST(DialogTest, NotificationsAndAccessById) {
    TestDriver driver;
    Probe d;
    std::string upper;
    // -2 is neither an index nor the -1 for no selection, so a callback that never ran would be
    // noticed. The two flags below likewise start as the opposite of what is expected.
    int selection = -2;
    bool one = false, two = true;
    driver.AnswerDialog(DialogScript()
                            .Inspect([&](Dialog& dlg) { dlg.SetItemText(101, ""); })
                            .Type(101, "ab1")
                            .Inspect([&](Dialog& dlg) {
                                upper = dlg.GetItemText(101);
                                selection = dlg.GetListSelection(105);
                                // Checks 104 within the group 103 to 104, so the following press
                                // on 103 has to move the mark. This call adds nothing to the
                                // expected commands; a change made by the program is not reported
                                // as a click.
                                dlg.CheckRadioButton(103, 104, 104);
                            })
                            .Press(103)
                            .Inspect([&](Dialog& dlg) {
                                one = dlg.IsChecked(103);
                                two = dlg.IsChecked(104);
                            })
                            .Select(105, 1)
                            .Press(102)
                            .Key(Key::escape));
    // Escape ends the dialog with kIdCancel, yet the expected commands stop at the check box, so
    // it does not pass through OnCommand.
    EXPECT_EQ(d.DoModal(), kIdCancel);
    EXPECT_EQ(upper, "AB1");  // typed letters become capitals
    EXPECT_EQ(selection, -1);
    EXPECT_TRUE(one);
    EXPECT_FALSE(two);
    // Every text change notifies: the program's writes and each typed character; a list only
    // when the user chooses.
    const std::vector<std::pair<int, int>> want = {
        {101, kEnChange}, {101, kEnChange},  {101, kEnChange},     {101, kEnChange},
        {101, kEnChange}, {103, kBnClicked}, {105, kCbnSelChange}, {102, kBnClicked}};
    // The five text changes are "abc" from OnInitDialog, the clearing by the script, and the three
    // characters of "ab1".
    EXPECT_EQ(d.commands, want);
    ASSERT_FALSE(d.draws.empty());
    EXPECT_EQ(d.draws[0][0], 107u);
    EXPECT_EQ(d.draws[0][1], kOdaDrawEntire);
    EXPECT_EQ(d.draws[0][2], kOdsDisabled);
    Rect item = MapDialogRect(Rect{88, 60, 88 + 27, 60 + 29}, BaseUnitsOf(8, "MS Sans Serif"));
    EXPECT_EQ(d.drawnSize, (std::pair<int, int>{item.Width(), item.Height()}));
}

TEST(DialogTest, EnterIsOkAndTheScrollBarReportsCodes) {
    TestDriver driver;
    Probe d;
    int pos = -1;
    driver.AnswerDialog(DialogScript()
                            .Inspect([&](Dialog& dlg) {
                                // 300 lies above the range set in OnInitDialog and is cut to 255,
                                // which is also where the page step below starts.
                                dlg.SetScrollPos(106, 300);
                                pos = dlg.GetScrollPos(106);
                                auto* bar = static_cast<QAbstractSlider*>(dlg.ItemWidget(106));
                                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                                // The slider must be held down before it is moved for the move to
                                // count as dragging; letting go then gives the final position and
                                // the end code.
                                bar->setSliderDown(true);
                                bar->setSliderPosition(40);
                                bar->setSliderDown(false);
                            })
                            .Key(Key::enter));
    EXPECT_EQ(d.DoModal(), kIdOk);
    EXPECT_EQ(pos, 255);
    // The page step is reported although the bar is already at its end. Probe never sets a new
    // position in OnHScroll, so after the drag to 40 the bar is at 255 again when kEndScroll
    // arrives.
    const std::vector<std::array<int, 3>> want = {{106, kPageDown, 255},
                                                  {106, kThumbTrack, 40},
                                                  {106, kThumbPosition, 40},
                                                  {106, kEndScroll, 255}};
    EXPECT_EQ(d.scrolls, want);
}

TEST(DialogTest, AnUnregisteredControlClassGivesMinusOne) {
    TestDriver driver;
    Dialog d(kMissingTemplate, nullptr);
    // The failure comes before anything is shown: no script is queued, and the driver has recorded
    // no caption.
    EXPECT_EQ(d.DoModal(), -1);
    EXPECT_TRUE(driver.DialogCaptions().empty());
}

}  // namespace
}  // namespace platform
