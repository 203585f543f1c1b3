// The Color Editor: its rows, reading them back, View, range edits shown at once, OK with the
// offer to save, Cancel, bars.
#include "editors/color_edit_dlg.h"
#include "editors_fixture.h"
#include "platform/gui/module.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace editors_testing;
using platform::DialogScript;

namespace {

// Two bands over three ranges.
std::vector<unsigned char> TwoBandsThreeRanges() {
    // With the default first entry, which the next tests read back as HIS of length 10, the
    // lengths add up to 10 + 20 + 5 = 35 entries.
    RangeSpec r1{RGB, 20, {0, 255, 0}, {0, 0, 0}};
    RangeSpec r2{PURE, 5, {10, 20, 30}, {10, 20, 30}};
    // Band 0 starts at count 0, runs through ranges 0 and 1 with repeat 2 and offset 3, and
    // alternates. Band 1 starts at count 25 with range 2 alone and leaves its other fields at the
    // defaults, repeat 1 and offset 0.
    auto bytes = Table({RangeSpec{}, r1, r2}, {{0, {0, 1}, 2, 3, 1}, {25, {2}}});
    // Two bytes come before the range records and each record takes 18, so this is byte 24, at
    // offset 4 inside the record of range 1. A change to the record layout must be followed here.
    bytes[2 + 18 * 1 + 4] = 1;  // range 1 turns red to blue
    return bytes;
}

// Cuts the fixed array down to the entries in use, so that comparisons ignore whatever the slots
// past ListLength() hold.
std::vector<std::uint16_t> List(const ColorBand& b) {
    return {b.ranges.begin(), b.ranges.begin() + b.ListLength()};
}

class ColorEditorTest : public EditorsTest {
  protected:
    // Queues the script before sending the command, because the dialog opens and runs inside
    // Command. When Edit returns the session is over, so anything a test wants to know about the
    // open dialog has to be captured by an Inspect step.
    void Edit(DialogScript script) {
        driver.AnswerDialog(std::move(script));
        Command(IDM_EDITCOLORS);
    }
};

}  // namespace

TEST_F(ColorEditorTest, RowsOpenFromTheTableAndDefaultsBeyondIt) {
    OpenMain(TwoBandsThreeRanges());
    ASSERT_EQ(win->Colors().colortable.NBands(), 2);
    ASSERT_EQ(win->Colors().colortable.NEntries(), 35);
    // One row as the dialog shows it, texts as typed. The defaulted comparison lets the whole set
    // of rows be checked against a literal in one go.
    struct BandRow {
        std::string rngs, st, rep, off;
        bool alt;
        long repPos, offPos;
        bool operator==(const BandRow&) const = default;
    };
    struct RangeRow {
        int style;
        std::string size;
        bool redToBlue;
        long pos, range;
        bool operator==(const RangeRow&) const = default;
    };
    std::vector<BandRow> bands;
    std::vector<RangeRow> ranges;
    Edit(DialogScript().Inspect([&](platform::Dialog& d) {
        // Goes through the rows of the dialog and not the bands of the table, so the two rows that
        // have no band behind them are read as well.
        for (const auto& b : kBandRows) {
            bands.push_back({d.GetItemText(b.rngs), d.GetItemText(b.start), d.GetItemText(b.rep),
                             d.GetItemText(b.off), d.IsChecked(b.alt),
                             d.SendItemMessage(b.repArrows, 0x0406, 0, 0),
                             d.SendItemMessage(b.offArrows, 0x0406, 0, 0)});
        }
        for (const auto& r : kRangeRows) {
            ranges.push_back({d.GetListSelection(r.style), d.GetItemText(r.size),
                              d.IsChecked(r.redToBlue),
                              d.SendItemMessage(r.sizeArrows, 0x0406, 0, 0),
                              d.SendItemMessage(r.sizeArrows, 0x0404, 0, 0)});
        }
    }));
    // Rows 0 and 1 repeat the table. Rows 2 and 3 have no band and show an empty list, start
    // 32767, repeat 1 and offset 0. The arrows' positions must agree with the texts beside them.
    EXPECT_EQ(bands, (std::vector<BandRow>{{"0,1", "0", "2", "3", true, 2, 3},
                                           {"2", "25", "1", "0", false, 1, 0},
                                           {"", "32767", "1", "0", false, 1, 0},
                                           {"", "32767", "1", "0", false, 1, 0}}));
    // The arrows' range comes back packed in one number, with 35 in the high word and 0 in the low
    // word. It is the same for each of the eight rows, even those of size 0.
    const long range = 35L << 16;
    // The table has three ranges, so rows 3 to 7 show the default, PURE of size 0. Only row 1 is
    // checked, which comes from the direction byte set in TwoBandsThreeRanges.
    EXPECT_EQ(ranges, (std::vector<RangeRow>{{HIS, "10", false, 10, range},
                                             {RGB, "20", true, 20, range},
                                             {PURE, "5", false, 5, range},
                                             {PURE, "0", false, 0, range},
                                             {PURE, "0", false, 0, range},
                                             {PURE, "0", false, 0, range},
                                             {PURE, "0", false, 0, range},
                                             {PURE, "0", false, 0, range}}));
}

TEST_F(ColorEditorTest, ViewReadsTheRowsIntoTheTable) {
    OpenMain(TwoBandsThreeRanges());
    // A copy taken before any edit, since the table itself changes while the dialog is open.
    const ColorBand band1 = win->Colors().colortable.Band(1);
    // Each case types some fields, presses View and compares the table. In the first, the list
    // keeps 3 and 4 although the table has only ranges 0 to 2. In the last, range 1 gets size 0
    // and is dropped, so range 2 becomes range 1: band 0 goes from 0,1,2 to 0,1 and band 1 from 2
    // to 1.
    struct Case {
        const char* what;
        // Control numbers with the text to type. 576 and 582 are the lists of bands 0 and 1, and
        // 558 is the size of range 1, which opens as "20". Where 582 is cleared, the numbers typed
        // into 524 to 526 must have no effect either.
        std::vector<std::pair<int, std::string>> fields;
        std::vector<std::uint16_t> list0, list1;
        int nranges;
        const char* size1;  // the first row's size as View leaves it
    } cases[] = {
        {"mixed runs of blanks and commas", {{576, " 1,, 2  ,3 ,4"}}, {1, 2, 3, 4}, {2}, 3, "20"},
        {"nine numbers keep eight",
         {{576, "0 1 2 0 1 2 0 1 2"}},
         {0, 1, 2, 0, 1, 2, 0, 1},
         {2},
         3,
         "20"},
        {"a cleared list leaves the whole band",
         {{582, ""}, {524, "30"}, {525, "4"}, {526, "2"}},
         {0, 1},
         {2},
         3,
         "20"},
        {"a range of size 0 goes and the later ones move down",
         {{576, "0,1,2"}, {558, "0"}},
         {0, 1},
         {1},
         2,
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint16_t> list0, list1;
        int nranges = 0;
        ColorBand after1;
        std::string size1;
        DialogScript s;
        for (const auto& [id, text] : c.fields)
            s.SetText(id, text);
        // The table is read after View and before Cancel, the only moment at which it holds the
        // result of the typed rows.
        Edit(s.Press(IDC_CE_VIEW)
                 .Inspect([&](platform::Dialog& d) {
                     list0 = List(win->Colors().colortable.Band(0));
                     list1 = List(win->Colors().colortable.Band(1));
                     after1 = win->Colors().colortable.Band(1);
                     nranges = win->Colors().colortable.NRanges();
                     size1 = d.GetItemText(558);
                 })
                 .Press(platform::kIdCancel));
        EXPECT_EQ(list0, c.list0);
        EXPECT_EQ(list1, c.list1);
        EXPECT_EQ(nranges, c.nranges);
        // The second band's other fields stay, and the rows are not refilled.
        EXPECT_EQ(after1.start, band1.start);
        EXPECT_EQ(after1.width, band1.width);
        EXPECT_EQ(after1.offset, band1.offset);
        EXPECT_EQ(after1.alternate, band1.alternate);
        EXPECT_EQ(size1, c.size1);
        // Cancel put the table back.
        EXPECT_EQ(List(win->Colors().colortable.Band(0)), (std::vector<std::uint16_t>{0, 1}));
        // The restored table is also what the next case starts from, so one window serves them
        // all.
        EXPECT_EQ(win->Colors().colortable.NRanges(), 3);
    }
    // Cancel must not offer to save, even after View has changed the table.
    EXPECT_TRUE(driver.FileDialogs().empty());
}

TEST_F(ColorEditorTest, ARowSetBackIsReadAgain) {
    OpenMain(TwoBandsThreeRanges());
    std::vector<int> lengths;
    // Control 541 is the size of range 0, which opens as "10". The length is noted after each
    // View.
    auto length0 = [&](platform::Dialog&) {
        lengths.push_back(win->Colors().colortable.Range(0).length);
    };
    Edit(DialogScript()
             .SetText(541, "20")
             .Press(IDC_CE_VIEW)
             .Inspect(length0)
             .SetText(541, "10")
             .Press(IDC_CE_VIEW)
             .Inspect(length0)
             .Press(platform::kIdOk));
    // The second View must take in a text equal to the one the dialog opened with. If such a row
    // were skipped as unchanged, the length would stay at 20.
    EXPECT_EQ(lengths, (std::vector<int>{20, 10}));
    // At OK the table is again what it was at the start, so there is nothing to save.
    EXPECT_TRUE(driver.FileDialogs().empty());
}

TEST_F(ColorEditorTest, OkOffersToSaveOnlyAChangedTable) {
    OpenMain();
    Edit(DialogScript().Press(IDC_CE_VIEW).Press(platform::kIdOk));
    EXPECT_TRUE(driver.FileDialogs().empty()) << "nothing changed, nothing asked";

    // Queued before Edit, because the save dialog comes up while OK is being handled.
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"SAVED.CLR"}});
    Edit(DialogScript().SetText(541, "60").Press(platform::kIdOk));
    ASSERT_EQ(driver.FileDialogs().size(), 1u);
    EXPECT_FALSE(driver.FileDialogs()[0].open);
    // The dialog proposes the name of the open colour file, while the scripted answer picks
    // another one.
    EXPECT_EQ(driver.FileDialogs()[0].params.file, "MAIN.CLR");
    EXPECT_EQ(win->Colors().colortable.Range(0).length, 60) << "the edit stays live";
    // Taken now, with length 60, so that it can also show further down that the file on disk was
    // left alone.
    const auto saved = win->Colors().colortable.ToFileBytes();
    EXPECT_EQ(ReadBytes(OnZelto("SAVED.CLR")),
              std::vector<unsigned char>(saved.begin(), saved.end()));
    EXPECT_TRUE(driver.Messages().empty());

    // A cancelled save dialog keeps the edits too, unsaved.
    Edit(DialogScript().SetText(541, "70").Press(platform::kIdOk));
    // The driver's list keeps growing: this is the second save dialog of the test, and no answer
    // was queued for it.
    EXPECT_EQ(driver.FileDialogs().size(), 2u);
    EXPECT_EQ(win->Colors().colortable.Range(0).length, 70);
    EXPECT_EQ(ReadBytes(OnZelto("SAVED.CLR")),
              std::vector<unsigned char>(saved.begin(), saved.end()));
}

TEST_F(ColorEditorTest, RangeEditsShowAtOnceWithoutView) {
    OpenMain(TwoBandsThreeRanges());
    // Range 1 opens as RGB, length 20, REDTOBLUE. Each case below changes one or two of these
    // values, and the rest must stay.
    const RangeRowIds& row = kRangeRows[1];
    const struct {
        const char* what;
        // The box opens checked, so a single press in the last case clears it and the direction
        // becomes REDTOGREEN.
        DialogScript edit;
        std::uint16_t style;
        std::int16_t length;
        std::uint16_t dir;
    } cases[] = {
        {"size", DialogScript().SetText(row.size, "40"), RGB, 40, REDTOBLUE},
        {"style", DialogScript().Select(row.style, HIS), HIS, 20, REDTOBLUE},
        {"direction", DialogScript().Select(row.style, HIS).Press(row.redToBlue), HIS, 20,
         REDTOGREEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, before the dialog opens, as the picture that Cancel has to
        // bring back.
        const auto shown = Shown();
        ColorRange during{};
        std::vector<std::uint32_t> screen;
        // The case is const, so the steps that look at the result and cancel are added to a copy
        // of its script.
        DialogScript s = c.edit;
        s.Inspect([&](platform::Dialog&) {
             during = win->Colors().colortable.Range(1);
             screen = Shown();
         }).Press(platform::kIdCancel);
        Edit(std::move(s));
        EXPECT_EQ(during.style, c.style);
        EXPECT_EQ(during.length, c.length);
        EXPECT_EQ(during.dir, c.dir);
        EXPECT_NE(screen, shown) << "on the screen before View";
        // The repaint after Cancel may still be waiting in the event queue, so it has to run
        // before the screen is compared.
        driver.ProcessEvents();
        EXPECT_EQ(Shown(), shown) << "Cancel puts it back";
    }
}

TEST_F(ColorEditorTest, CancelBringsTheFormerColoursBackOnScreen) {
    OpenMain(ColorFile(100));
    const auto shown = Shown();
    struct Case {
        const char* what;
        // In the order in which the dialogs open: the Color Editor first, then the dialog that its
        // script opens from range row 0.
        std::vector<DialogScript> scripts;
    } cases[] = {
        {"after View", {DialogScript().SetText(541, "50").Press(IDC_CE_VIEW)}},
        {"after the Palette Color Editor",
         {DialogScript().Press(kRangeRows[0].start),
          DialogScript().SetText(316, "0").SetText(337, "255").Press(platform::kIdOk)}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> during;
        // Added after the case's own steps. In the second case the inner dialog has been closed
        // with OK by then, so its new colour is on screen, and the outer Cancel must undo that
        // too.
        c.scripts[0]
            .Inspect([&](platform::Dialog&) { during = Shown(); })
            .Press(platform::kIdCancel);
        // Both scripts must be queued before the command, since the inner dialog opens while the
        // outer one is still running.
        for (auto& s : c.scripts)
            driver.AnswerDialog(s);
        Command(IDM_EDITCOLORS);
        EXPECT_NE(during, shown);
        driver.ProcessEvents();
        EXPECT_EQ(Shown(), shown);
    }
    EXPECT_EQ(driver.Unanswered(), 0);
}

TEST_F(ColorEditorTest, BarsShowTheLookupAndTheRanges) {
    OpenMain(ColorFile(100));
    // The colour is taken through its system palette entry, so that it can be compared exactly
    // with the pixels of the grabbed bars.
    const std::uint32_t scroll = platform::SystemPaletteRgb()[platform::ColorToIndex(
        platform::SysColor(platform::SysColorId::scrollBar))];
    const auto shown = Shown();
    QImage band0, range0, range1;
    Edit(DialogScript().Inspect([&](platform::Dialog& d) {
        band0 = Grab(d, kBandRows[0].bar);
        range0 = Grab(d, kRangeRows[0].bar);
        range1 = Grab(d, kRangeRows[1].bar);
    }));
    // The reads below go up to x = 51, so a narrower bar must stop the test here.
    ASSERT_GT(band0.width(), 60);
    // Band 0 covers counts 0..49: cell c at x = 1 + c, then the scroll-bar colour.
    for (int c = 0; c < 50; ++c)
        EXPECT_EQ(Rgb(band0, 1 + c, 2), shown[c]) << c;
    // The last cell, count 49, is at x = 50, so x = 51 is the first pixel past the band.
    EXPECT_EQ(Rgb(band0, 51, 2), scroll);
    EXPECT_EQ(Rgb(band0, 0, 0), scroll) << "the frame";
    // The pixel just inside the frame belongs to range 0, which has entries to show.
    EXPECT_NE(Rgb(range0, 1, 1), scroll);
    // A range of size 0 shows the scroll-bar colour only, inside its frame too.
    for (int y = 0; y < range1.height(); ++y)
        for (int x = 0; x < range1.width(); ++x)
            ASSERT_EQ(Rgb(range1, x, y), scroll) << x << "," << y;
}

// Each style list shows every entry whole in its field ("Rgb Sym." kept its dot), condensed at
// most as far as a label may be.
TEST_F(ColorEditorTest, EveryStyleShowsWholeInItsList) {
    OpenMain(TwoBandsThreeRanges());
    int lists = 0;
    Edit(DialogScript().Inspect([&](platform::Dialog& d) {
        for (QComboBox* c : d.Widget()->findChildren<QComboBox*>()) {
            ++lists;
            QStyleOptionComboBox opt;
            // Gives the option the widget's own rectangle and state, from which the style works
            // out the edit field.
            opt.initFrom(c);
            const int room =
                c->style()
                    ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c)
                    .width() -
                2;  // drawn a pixel inside each end
            const QFontMetrics fm(c->font());
            // A failure here leaves only this lambda. The loop then ends early, and the count of
            // lists after the dialog can tell.
            ASSERT_EQ(c->count(), 5);
            for (int i = 0; i < c->count(); ++i) {
                EXPECT_LE(fm.horizontalAdvance(c->itemText(i)), room)
                    << c->itemText(i).toStdString();
            }
            // AnyStretch means that no stretch was set and is not a percentage, so it is let
            // through before the comparison with 90.
            const int stretch = c->font().stretch();
            EXPECT_TRUE(stretch == QFont::AnyStretch || stretch >= 90) << stretch;
        }
    }));
    // One list for each range row. Without this check the test would also pass if no list were
    // found.
    EXPECT_EQ(lists, static_cast<int>(kRangeRows.size()));
}

TEST(RangeListTest, PiecesBetweenBlanksAndCommasAsAtoiReadsThem) {
    // A run of separators gives no pieces at all, not empty ones that would read as 0.
    EXPECT_EQ(ParseRangeList(" ,, "), std::vector<std::uint16_t>{});
    // Reading stops at the first character that is not part of a number: "3x" gives 3 and "x"
    // gives 0. The -1 wraps to 65535 in 16 bits, so the parser itself refuses nothing; the dialog
    // turns down a negative number when it checks the rows.
    EXPECT_EQ(ParseRangeList("3x,+2,-1,x"), (std::vector<std::uint16_t>{3, 2, 65535, 0}));
}

TEST_F(ColorEditorTest, TheColourDialogsShowTheCursorAndNeedTheArrowModule) {
    OpenMain();
    for (int command : {IDM_EDITCOLORS, IDM_SETUPANIM}) {
        SCOPED_TRACE(command);
        // Hidden, as the zoom view leaves it: shown for the dialog, hidden again after it.
        platform::ShowCursor(false);
        // The count starts at 0 and one hide takes it to -1. The dialog has to raise it while open
        // and return it to exactly this value.
        ASSERT_EQ(platform::CursorShowCount(), -1);
        bool visible = false;
        driver.AnswerDialog(DialogScript().Inspect(
            [&](platform::Dialog&) { visible = platform::CursorVisible(); }));
        Command(command);
        EXPECT_TRUE(visible);
        EXPECT_EQ(platform::CursorShowCount(), -1);
        // Undoes the hide above, so that the count is 0 for the check without the module and for
        // the next command.
        platform::ShowCursor(true);

        // Without the module the command does nothing at all.
        const auto dialogs = driver.DialogCaptions().size();
        // A directory with no module in it. It must exist until the command has run, hence its
        // scope.
        testing_support::TempDir empty;
        platform::SetModuleDirectoryForTesting(empty.Path().string());
        Command(command);
        platform::SetModuleDirectoryForTesting("");
        EXPECT_EQ(driver.DialogCaptions().size(), dialogs);
        EXPECT_EQ(platform::CursorShowCount(), 0);
    }
    EXPECT_TRUE(driver.Messages().empty());
    // One caption for each command, from the pass with the module present; the passes without it
    // added none.
    EXPECT_EQ(driver.DialogCaptions(),
              (std::vector<std::string>{"Color Editor", "Animation Settings"}));
}

TEST_F(ColorEditorTest, FieldsTheColourFileCannotStoreAreRefusedAndTheDialogStays) {
    OpenMain(TwoBandsThreeRanges());
    // The whole table as file bytes, so that a change to any stored field would show.
    const auto before = win->Colors().colortable.ToFileBytes();
    // Each text has one number outside 0 to 7 among good ones, and the whole row is refused. The
    // message counts bands from 0 and quotes the text as typed.
    const struct {
        const char* what;
        int id;
        std::string text;
        std::string message;
    } cases[] = {
        {"a range past the eight slots", kBandRows[1].rngs, "0,1,9",
         "Band 1, Rngs \"0,1,9\": range numbers go from 0 to 7."},
        {"a negative range number", kBandRows[0].rngs, "0 -1", "Band 0, Rngs \"0 -1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages pile up over the cases, so each one looks only at those after this index.
        const std::size_t shown = driver.Messages().size();
        int stillOpen = 0;
        // The Inspect step comes after OK and can run only if the refusal left the dialog open.
        Edit(DialogScript()
                 .SetText(c.id, c.text)
                 .Press(IDC_CE_VIEW)
                 .Press(platform::kIdOk)
                 .Inspect([&](platform::Dialog&) { ++stillOpen; })
                 .Press(platform::kIdCancel));
        ASSERT_EQ(driver.Messages().size(), shown + 2) << "View and OK both refuse";
        EXPECT_EQ(driver.Messages()[shown].text, driver.Messages()[shown + 1].text);
        // Finding the text at position 0 makes this a test of how the message begins; the second
        // case gives only that beginning.
        EXPECT_EQ(driver.Messages()[shown].text.rfind(c.message, 0), 0u)
            << driver.Messages()[shown].text;
        EXPECT_EQ(driver.Messages()[shown].caption, "Color Editor");
        EXPECT_EQ(stillOpen, 1);
        EXPECT_EQ(win->Colors().colortable.ToFileBytes(), before);
    }
    // The last slot goes through, and so does the largest size.
    const std::size_t shown = driver.Messages().size();
    std::vector<std::uint16_t> list;
    int length = 0;
    Edit(DialogScript()
             .SetText(kBandRows[1].rngs, "2,7")
             .SetText(kRangeRows[2].size, "32767")
             .Press(IDC_CE_VIEW)
             .Inspect([&](platform::Dialog&) {
                 // Slot 7 is accepted though the table has only three ranges: the limit is the
                 // number of slots, not the number of ranges in use.
                 list = List(win->Colors().colortable.Band(1));
                 length = win->Colors().colortable.Range(2).length;
             })
             .Press(platform::kIdCancel));
    EXPECT_EQ(driver.Messages().size(), shown);
    EXPECT_EQ(list, (std::vector<std::uint16_t>{2, 7}));
    EXPECT_EQ(length, 32767);
}
