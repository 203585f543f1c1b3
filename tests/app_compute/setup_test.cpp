// The computation set-up: bounds from the selection, fitting to the new size, colour copies,
// cancelling, Redo, and what the dialog and description files are refused for.
#include "compute_fixture.h"
#include "workflow/setup_check.h"

using namespace compute_testing;
using platform::Rect;

namespace {

// Each test starts from a fresh MAIN window. MAIN spans real -2 to 1 over 640 columns and
// imaginary 1.125 down to -1.125 over 480 rows, so both axes step by 0.0046875 a pixel and the
// expected bounds below can be worked out by hand.
class SetupTest : public ComputeTest {
  protected:
    // MAIN 640 x 480 centred in 800 x 600: image pixel (c, r) is at client (80 + c, 60 + r).
    void SetUp() override { OpenMain(640, 480, 800, 600); }

    // Computes the selection r with the dialog filled as given, to the end; the window shows
    // the zoom, and MAIN is opened again for the next.
    void ComputeSelection(const Rect& r, platform::DialogScript script) {
        win->DrawSelection(r);
        // A rectangle that the window adjusted would give other bounds than the caller expects.
        // ASSERT in a helper returns only from the helper, so the calling test goes on with its
        // own checks.
        ASSERT_EQ(win->Selection().select, r);
        // The answer has to be queued before Enter, because that key press opens the dialog and
        // runs the script.
        driver.AnswerDialog(std::move(script));
        driver.PressKey(*win, platform::Key::enter);
        ASSERT_TRUE(win->Job().active);
        // The name is copied while the job is still active, to be compared with the displayed
        // image once the job has ended.
        const std::string name = win->Job().header.Name();
        RunUntilDone();
        EXPECT_EQ(win->DisplayedImage().BaseName(), name);
        // The window now shows the zoom. Without MAIN back in it, the next selection would be
        // taken relative to the wrong image.
        ReopenMain();
    }

    ImageHeader HeaderOf(const std::string& file) {
        const auto bytes = ReadBytes(OnZelto(file));
        EXPECT_GE(bytes.size(), ImageHeader::kSize);
        return ImageHeader::FromBytes(bytes.data());
    }

    // Long double keeps more digits than double where the platform has them, so differences and
    // centres are formed before anything is rounded for a comparison.
    struct Bounds {
        long double minX, maxX, minY, maxY;
    };
    static Bounds BoundsOf(const ImageHeader& h) {
        // The header stores its bounds as text in fixed-size fields; FieldText takes the text out
        // of the field and Real turns it into a number.
        auto v = [](const char* f) {
            return Real(ImageHeader::FieldText(f, ImageHeader::kTextSize));
        };
        // Aggregate initialisation goes by position, so this order has to match the members of
        // Bounds.
        return {v(h.minXText), v(h.maxXText), v(h.minYText), v(h.maxYText)};
    }
};

// Image columns 160..320 and rows 120..240: real -1.25 .. -0.5, imaginary 0 .. 0.5625.
constexpr Rect kQuarter{80 + 160, 60 + 120, 80 + 320, 60 + 240};

TEST_F(SetupTest, RegionIsFittedToTheNewSizeAboutItsCentre) {
    // The size of kQuarter in the plane: 160 columns * 3 / 640 = 0.75 and 120 rows * 2.25 / 480 =
    // 0.5625. The root of 2 serves the WIDE case.
    const long double w = 0.75L, h = 0.5625L, r2 = std::sqrt(2.0L);
    // The fit keeps centre and area and changes the aspect. For WIDE the aspect goes from 4:3 to
    // 8:3, a factor of 2, so the width grows by the root of 2 and the height shrinks by it: about
    // 1.0607 x 0.3977, still 0.421875 in area. Zooming out doubles both sides about the same
    // centre. EDGE covers image columns -40 to 120, which is real -2.1875 to -1.4375 with centre
    // -1.8125, so the selection is not clipped to the image.
    const struct {
        const char* name;
        Rect selection;
        const char* width;
        const char* height;
        bool zoomOut;
        long double wantW, wantH, centreX, centreY;
    } cases[] = {
        // The aspect already matches.
        {"SAME", kQuarter, "640", "480", false, w, h, -0.875L, 0.28125L},
        // The same area at twice the aspect.
        {"WIDE", kQuarter, "640", "240", false, w * r2, h / r2, -0.875L, 0.28125L},
        {"OUT", kQuarter, "640", "480", true, 2 * w, 2 * h, -0.875L, 0.28125L},
        // Reaching 40 columns and 30 rows into the margin: beyond the image's top left edge.
        {"EDGE", {40, 30, 200, 150}, "640", "480", false, w, h, -1.8125L, 0.984375L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComputeSelection(c.selection,
                         Fill({{IDC_NEWNAME, c.name}, {IDC_HSIZE, c.width}, {IDC_VSIZE, c.height}},
                              {{IDC_ZOOMOUT, c.zoomOut}}));
        const ImageHeader hdr = HeaderOf(std::string(c.name) + ".ZIM");
        EXPECT_EQ(hdr.Width(), std::stoul(c.width));
        EXPECT_EQ(hdr.Height(), std::stoul(c.height));
        const Bounds b = BoundsOf(hdr);
        // Size and centre together fix both bounds of an axis. They are compared with a tolerance
        // because the bounds went through decimal text and WIDE has irrational sides.
        EXPECT_NEAR(static_cast<double>(b.maxX - b.minX), static_cast<double>(c.wantW), 1e-15);
        EXPECT_NEAR(static_cast<double>(b.maxY - b.minY), static_cast<double>(c.wantH), 1e-15);
        EXPECT_NEAR(static_cast<double>((b.maxX + b.minX) / 2), static_cast<double>(c.centreX),
                    1e-15);
        EXPECT_NEAR(static_cast<double>((b.maxY + b.minY) / 2), static_cast<double>(c.centreY),
                    1e-15);
        // The texts are the set-up's format.
        EXPECT_EQ(ImageHeader::FieldText(hdr.minXText, 32).size(), 24u);
        EXPECT_TRUE(win->Selection().select.IsNull());
    }
    // Reaching beyond the image, as EDGE does, must not raise a message either.
    EXPECT_TRUE(driver.Messages().empty());
}

// With equal Y bounds the region has area 0. A fit that keeps the area then gives width 0 as well,
// so X becomes the centre of -1 and 0, which is -0.5.
TEST_F(SetupTest, ZeroHeightRegionCollapsesToItsCentre) {
    win->DrawSelection(kQuarter);
    driver.AnswerDialog(Fill({{IDC_NEWNAME, "FLAT"},
                              {IDC_HSIZE, "8"},
                              {IDC_VSIZE, "8"},
                              {IDC_MINX, "-1"},
                              {IDC_MAXX, "0"},
                              {IDC_MINY, "0.25"},
                              {IDC_MAXY, "0.25"}}));
    driver.PressKey(*win, platform::Key::enter);
    RunUntilDone();
    const Bounds b = BoundsOf(HeaderOf("FLAT.ZIM"));
    // Exact comparison is possible here because -0.5 and 0.25 have exact binary values.
    EXPECT_EQ(b.minX, -0.5L);
    EXPECT_EQ(b.maxX, -0.5L);
    EXPECT_EQ(b.minY, 0.25L);
    EXPECT_EQ(b.maxY, 0.25L);
    const auto bytes = ReadBytes(OnZelto("FLAT.ZIM"));
    // The header is followed by two bytes for each of the 8 x 8 pixels. This has to be an ASSERT,
    // since the loop below indexes by that layout.
    ASSERT_EQ(bytes.size(), ImageHeader::kSize + 8 * 8 * 2);
    // Every pixel stands for the same point, so each two-byte value must equal the first one.
    for (std::size_t i = ImageHeader::kSize; i < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i], bytes[ImageHeader::kSize]);
        EXPECT_EQ(bytes[i + 1], bytes[ImageHeader::kSize + 1]);
    }
}

// Redo works without a selection and offers the whole displayed image. The Inspect step comes
// before the SetText steps, so it sees the values as proposed and not those of the script.
TEST_F(SetupTest, RedoOffersTheDisplayedImageAndReproducesItsBounds) {
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                // The proposal is the displayed image's name with a number added;
                                // MAIN1 is still free here.
                                EXPECT_EQ(d.GetItemText(IDC_NEWNAME), "MAIN1");
                                EXPECT_EQ(d.GetItemText(IDC_DEPTH), "50");
                                EXPECT_EQ(d.GetItemText(IDC_HSIZE), "640");
                                EXPECT_EQ(d.GetItemText(IDC_VSIZE), "480");
                                EXPECT_EQ(d.GetItemText(IDC_COLORING), "MAIN");
                                EXPECT_EQ(d.GetItemText(IDC_MINX), "-2.0");
                                EXPECT_EQ(d.GetItemText(IDC_MAXX), "1.0");
                                EXPECT_EQ(d.GetItemText(IDC_MINY), "-1.125");
                                EXPECT_EQ(d.GetItemText(IDC_MAXY), "1.125");
                                EXPECT_TRUE(d.IsChecked(IDC_BACKGROUND));
                                EXPECT_EQ(d.FocusId(), IDC_NEWNAME);
                            })
                            .SetText(IDC_NEWNAME, "REDO")
                            .SetText(IDC_HSIZE, "64")
                            .SetText(IDC_VSIZE, "48")
                            .Press(platform::kIdOk));
    driver.ChooseMenu(*win, IDM_REDO);
    RunUntilDone();
    const Bounds b = BoundsOf(HeaderOf("REDO.ZIM"));
    // 64 x 48 has the aspect of 640 x 480, so the fit must leave the bounds alone. The tolerance
    // is smaller than the spacing of doubles near these values, so each bound has to round to
    // exactly the expected double.
    EXPECT_NEAR(static_cast<double>(b.minX), -2.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(b.maxX), 1.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(b.minY), -1.125, 1e-18);
    EXPECT_NEAR(static_cast<double>(b.maxY), 1.125, 1e-18);
}

TEST_F(SetupTest, TheNewImageGetsItsColourFile) {
    // A colour file of the new name that must survive: band 0 starting at 7.
    auto own = ColorFile(30);
    // This sets the low byte of band 0's start. The odd value makes a rewritten or replaced file
    // show up in the comparison at the end.
    own[CColorTable::kBandsOffset] = 7;
    Put("KEEP.CLR", own);
    const auto main = ReadBytes(OnZelto("MAIN.CLR"));
    // Reads the start of band j, a 16-bit value with the low byte first, from the raw bytes of a
    // colour file.
    auto bandStart = [](const std::vector<unsigned char>& clr, int j) {
        const std::size_t at = CColorTable::kBandsOffset + ColorBand::kSize * j;
        return clr[at] | clr[at + 1] << 8;
    };
    // A coloring file that is absent does not stop the computation. NONE gets one message for the
    // failed copy and a second when the finished image is shown without a colour file.
    const struct {
        const char* name;
        const char* coloring;
        Msgs messages;
    } cases[] = {
        {"KEEP", "keep", {}},  // its own colours, in any letter case: nothing copied
        {"COPY", "MAIN", {}},
        // Shown at the end without colours of its own.
        {"NONE",
         "NOPE",
         {{"Cannot open coloring infile", "C:\\ZELTO\\NOPE.CLR"}, {"Can't open file", "Error"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver gathers messages over the whole test, so each case compares only those added
        // after this count.
        const std::size_t before = driver.Messages().size();
        ComputeSelection(kQuarter, Fill({{IDC_NEWNAME, c.name},
                                         {IDC_COLORING, c.coloring},
                                         {IDC_DEPTH, "100"},
                                         {IDC_HSIZE, "16"},
                                         {IDC_VSIZE, "12"}}));
        const Msgs all = Messages();
        EXPECT_EQ(Msgs(all.begin() + static_cast<long>(before), all.end()), c.messages);
    }
    // Compared byte for byte: neither the copy nor the depth of 100 may touch a colour file that
    // the image already owns.
    EXPECT_EQ(ReadBytes(OnZelto("KEEP.CLR")), own);
    // The failed copy must not leave an empty or partial file behind.
    EXPECT_FALSE(Exists("NONE.CLR"));
    // MAIN's free band slots start at 16383; the copy lowers them to the new depth.
    const auto copy = ReadBytes(OnZelto("COPY.CLR"));
    ASSERT_EQ(copy.size(), main.size());
    // Checks the premise: if MAIN's slots already started at 100 or below, the comparison of the
    // copy would prove nothing.
    EXPECT_EQ(bandStart(main, 1), 16383);
    EXPECT_EQ(bandStart(copy, 0), 0);
    // The start 16383 lies above the depth of 100 and is lowered to it, while band 0 keeps its
    // start of 0.
    for (int j = 1; j < 4; ++j)
        EXPECT_EQ(bandStart(copy, j), 100);
}

TEST_F(SetupTest, CancelRemovesTheSelectionAndChangesNothingElse) {
    // The snapshots are taken before the selection is drawn, so the later screen comparison also
    // shows that its outline has been wiped off.
    const auto screen = Screen();
    const auto files = Files();
    const auto job = win->Job().ToBytes();
    win->DrawSelection(kQuarter);
    driver.AnswerDialog(
        platform::DialogScript().SetText(IDC_NEWNAME, "GONE").Press(platform::kIdCancel));
    driver.PressKey(*win, platform::Key::enter);
    // Proves that the dialog did open; otherwise the unchanged files and job would say nothing
    // about Cancel.
    EXPECT_EQ(driver.DialogCaptions(), std::vector<std::string>{"Computation Setup"});
    EXPECT_TRUE(win->Selection().select.IsNull());
    EXPECT_EQ(Screen(), screen);
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(win->Job().ToBytes(), job);
    EXPECT_TRUE(driver.Messages().empty());
}

// The cursor is hidden in the zoom view, and the dialog must show it there for as long as it is
// open. Comparing the show count, and not just the visibility, catches a show without its matching
// hide.
TEST_F(SetupTest, CursorIsShownForTheSetUpAndGetsItsStateBack) {
    for (bool zoom : {false, true}) {
        SCOPED_TRACE(zoom ? "zoom view" : "image view");
        if (zoom)
            driver.PressKey(*win, platform::Key::f12);
        // Taken after the switch of view, since each view has its own state to return to.
        const int count = platform::CursorShowCount();
        EXPECT_EQ(platform::CursorVisible(), !zoom);
        driver.AnswerDialog(
            platform::DialogScript()
                .Inspect([](platform::Dialog&) { EXPECT_TRUE(platform::CursorVisible()); })
                .Press(platform::kIdCancel));
        driver.ChooseMenu(*win, IDM_REDO);
        EXPECT_EQ(platform::CursorShowCount(), count);
    }
    // One dialog for each view. If none had opened, the check inside Inspect would never have run.
    EXPECT_EQ(driver.DialogCaptions().size(), 2u);
}

TEST_F(SetupTest, DialogRefusesWhatCannotBeComputedAndSelectsTheField) {
    const std::string number = " must be a whole number from 1 to ";
    const std::string coordinate = " must be a number of at most 8192 characters";
    const std::string name = "New Image Name must be 1 to 11 letters, digits, _ or -";
    // The cases cover empty, too long, out of range and malformed input. "1O" ends in the letter
    // O. Hexadecimal and "inf" are forms that the C library's number parser takes, but the dialog
    // must refuse them. "1.5 2" starts with a valid number and fails for what follows it.
    const struct {
        int id;
        std::string text;
        std::string message;
    } cases[] = {
        {IDC_NEWNAME, "", name},
        {IDC_NEWNAME, "TWELVE_CHARS", name},
        {IDC_NEWNAME, "..\\X", name},
        {IDC_DEPTH, "0", "Iteration Depth" + number + "65535"},
        {IDC_DEPTH, "65536", "Iteration Depth" + number + "65535"},
        {IDC_DEPTH, "1O", "Iteration Depth" + number + "65535"},
        {IDC_HSIZE, "65536", "Horizontal Size" + number + "65535"},
        {IDC_HSIZE, "0", "Horizontal Size" + number + "65535"},
        {IDC_VSIZE, "32769", "Vertical Size" + number + "32768"},
        {IDC_VSIZE, "-1", "Vertical Size" + number + "32768"},
        {IDC_MINX, "x", "Image Min Complex X-coord" + coordinate},
        {IDC_MAXX, "0x1.00000000000000000000000000000p-3",
         "Image Max Complex X-coord" + coordinate},
        {IDC_MINY, "inf", "Image Min Complex Y-coord" + coordinate},
        {IDC_MAXY, "1.5 2", "Image Max Complex Y-coord" + coordinate},
    };
    const auto files = Files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cancel removes the selection, so each case has to draw its own.
        win->DrawSelection(kQuarter);
        const std::size_t before = driver.Messages().size();
        // FINE goes in first so that the field under test is the only bad one; for the name cases
        // the second SetText overwrites it. After the refused OK the script goes on in the same
        // dialog, looks at focus and selection, and leaves by Cancel.
        driver.AnswerDialog(platform::DialogScript()
                                .SetText(IDC_NEWNAME, "FINE")
                                .SetText(c.id, c.text)
                                .Press(platform::kIdOk)
                                .Inspect([&](platform::Dialog& d) {
                                    EXPECT_TRUE(d.IsRunning()) << "the dialog stays open";
                                    EXPECT_EQ(d.FocusId(), c.id);
                                    EXPECT_EQ(d.SelectedText(c.id), d.GetItemText(c.id));
                                })
                                .Press(platform::kIdCancel));
        driver.PressKey(*win, platform::Key::enter);
        // Exactly one message for each refusal, and none from the Cancel after it.
        ASSERT_EQ(driver.Messages().size(), before + 1);
        EXPECT_EQ(driver.Messages().back().text, c.message);
        EXPECT_EQ(driver.Messages().back().caption, "Computation Setup");
        EXPECT_FALSE(win->Job().active);
    }
    EXPECT_EQ(Files(), files);
}

// Calls the check directly, without window or dialog. FirstInvalidField returns nullopt when it
// finds nothing to refuse.
TEST(SetupCheck, LimitsAreAccepted) {
    ComputeSetup s;
    s.newImageName = "ELEVEN_CHAR";
    s.iterationDepth = "65535";
    s.horizontalSize = "1280";
    s.verticalSize = "32768";
    s.minXCoord = "-2." + std::string(8189, '0');  // 8192 characters
    // Spaces around a number are accepted.
    s.maxXCoord = " 1 ";
    s.minYCoord = "-1e-3";
    s.maxYCoord = "1";
    EXPECT_EQ(FirstInvalidField(s), std::nullopt);
    // The lower limit of the three whole numbers.
    s.iterationDepth = s.horizontalSize = s.verticalSize = "1";
    EXPECT_EQ(FirstInvalidField(s), std::nullopt);
    // One more zero makes 8193 characters. The value is still -2, so the length alone causes the
    // refusal.
    s.minXCoord += "0";
    EXPECT_EQ(FirstInvalidField(s), SetupField::minX);
}

// Values from a description file have the same limits as those of the dialog, but the message
// names the keyword and line, and its caption is the path of the file.
TEST_F(SetupTest, DescriptionThatCannotBeComputedEndsWithItsFileAndField) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"WIDTH 70000", "WIDTH must be a whole number from 1 to 65535"},
        {"HEIGHT 0", "HEIGHT must be a whole number from 1 to 32768"},
        {"ITER 70000", "ITER must be a whole number from 1 to 65535"},
        {"LRY south", "LRY must be a number of at most 8192 characters"},
        {"IMAGEDESC ..\\MAIN", "IMAGEDESC must be 1 to 11 letters, digits, _ or -"},
    };
    // Taken before BAD.DSC exists, which is why each case deletes that file before comparing.
    const auto files = Files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = std::string("ULX -1\nIMAGEDESC BAD\n") + c.line + "\n";
        Put("BAD.DSC", {text.begin(), text.end()});
        driver.AnswerFileDialog({true, "C:\\ZELTO", {"BAD.DSC"}});
        driver.PressKey(*win, platform::Key::f11);
        // Calling back() on an empty list is undefined, so the test has to stop here if no message
        // came.
        ASSERT_FALSE(driver.Messages().empty());
        // The bad line is the third.
        EXPECT_EQ(driver.Messages().back().text, std::string("line 3: ") + c.message);
        EXPECT_EQ(driver.Messages().back().caption, "C:\\ZELTO\\BAD.DSC");
        EXPECT_FALSE(win->Job().active);
        std::filesystem::remove(OnZelto("BAD.DSC"));
        EXPECT_EQ(Files(), files) << "no colour file, no image";
    }
}

// MAIN1 is taken by an image and MAIN2 by a colour file, which leaves MAIN3. Type acts like the
// keyboard, unlike SetText: the name comes out as DEEP and not joined to MAIN3 only if the
// proposal gives way to the typed text.
TEST_F(SetupTest, TheProposedNameIsTheNextFreeOneAndTypingReplacesIt) {
    Put("MAIN1.ZIM", MainImage(8, 6));
    Put("MAIN2.CLR", ColorFile());  // a colour file alone takes the name too
    std::string proposed;
    ComputeSelection(
        kQuarter, platform::DialogScript()
                      .Inspect([&](platform::Dialog& d) { proposed = d.GetItemText(IDC_NEWNAME); })
                      .Type(IDC_NEWNAME, "deep")
                      .SetText(IDC_HSIZE, "16")
                      .SetText(IDC_VSIZE, "12")
                      .Press(platform::kIdOk));
    EXPECT_EQ(proposed, "MAIN3");
    EXPECT_TRUE(Exists("DEEP.ZIM"));
}

TEST_F(SetupTest, ComputingIntoAnExistingImageAsksFirstNamingItsFiles) {
    const auto oldZim = MainImage(8, 6);
    const auto oldClr = ColorFile(30);
    // Gives 16 x 12, unlike the 8 x 6 of the old image, so the header's width tells later which of
    // the two is on disk.
    const auto small = [](const char* name) {
        return Fill({{IDC_NEWNAME, name}, {IDC_HSIZE, "16"}, {IDC_VSIZE, "12"}});
    };
    Put("OLD.ZIM", oldZim);
    Put("OLD.CLR", oldClr);
    // The content is of no interest; the file only has to exist to be named in the question.
    Put("OLD.CTX", {1, 2, 3});
    // File names are appended to this directly, so it has to end with a separator.
    const std::string dir = OnZelto("").string();

    // No goes back to the dialog with what was entered; its Cancel leaves every file as it was.
    std::string again;
    win->DrawSelection(kQuarter);
    // The three answers are used in order: OK in the dialog, No to the question, then Cancel in
    // the dialog that comes back.
    driver.AnswerDialog(small("OLD"));
    driver.AnswerMessageBox(platform::kIdNo);
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([&](platform::Dialog& d) {
                                again = d.GetItemText(IDC_NEWNAME) + " " + d.GetItemText(IDC_HSIZE);
                            })
                            .Press(platform::kIdCancel));
    driver.PressKey(*win, platform::Key::enter);
    // Only the question itself; the Cancel that follows adds no message.
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "Computing OLD replaces:\n" + dir + "OLD.ZIM\n" + dir +
                                             "OLD.CLR\n" + dir + "OLD.CTX\nReplace them?");
    EXPECT_TRUE(driver.Messages()[0].yesNo);
    EXPECT_EQ(again, "OLD 16");
    EXPECT_FALSE(win->Job().active);
    EXPECT_EQ(ReadBytes(OnZelto("OLD.ZIM")), oldZim);
    EXPECT_EQ(ReadBytes(OnZelto("OLD.CLR")), oldClr);

    // A description naming it asks the same before anything is written; No leaves it.
    const std::string text = "IMAGEDESC old\nWIDTH 16\nHEIGHT 12\n";
    Put("OLD.DSC", {text.begin(), text.end()});
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"OLD.DSC"}});
    driver.AnswerMessageBox(platform::kIdNo);
    driver.PressKey(*win, platform::Key::f11);
    ASSERT_EQ(driver.Messages().size(), 2u);
    // The name is in lower case in the description, yet the question must read the same as the one
    // from the dialog.
    EXPECT_EQ(driver.Messages()[1].text, driver.Messages()[0].text);
    EXPECT_FALSE(win->Job().active);
    EXPECT_EQ(ReadBytes(OnZelto("OLD.ZIM")), oldZim);
    EXPECT_EQ(ReadBytes(OnZelto("OLD.CLR")), oldClr);

    // Yes replaces; an image that keeps its own colour file does not name it.
    ComputeSelection(
        kQuarter,
        Fill({{IDC_NEWNAME, "OLD"}, {IDC_COLORING, "old"}, {IDC_HSIZE, "16"}, {IDC_VSIZE, "12"}}));
    // No answer is queued for this question, so the driver's own answer has to let the computation
    // go ahead.
    ASSERT_EQ(driver.Messages().size(), 3u);
    EXPECT_EQ(driver.Messages()[2].text,
              "Computing OLD replaces:\n" + dir + "OLD.ZIM\n" + dir + "OLD.CTX\nReplace them?");
    // The old image was 8 wide, so 16 shows that it was replaced.
    EXPECT_EQ(HeaderOf("OLD.ZIM").Width(), 16u);
    EXPECT_EQ(ReadBytes(OnZelto("OLD.CLR")), oldClr);
}

// Uses raw mouse events to test how a drag becomes a selection. The drag is 160 wide and 70 high;
// the selection keeps the width and takes its height from the 4:3 aspect, 160 * 3 / 4 = 120, so it
// ends at row 210 and not at the release point's 160.
TEST_F(SetupTest, ADragAtTheImageAspectIsTheRegionComputed) {
    // Image columns 40..200 and rows 30..150 of MAIN (640 x 480 over -2 .. 1, -1.125 .. 1.125).
    driver.Mouse(*win, platform::MouseEvent::leftDown, 80 + 40, 60 + 30);
    driver.Mouse(*win, platform::MouseEvent::move, 80 + 200, 60 + 100, platform::kMkLButton);
    driver.Mouse(*win, platform::MouseEvent::leftUp, 80 + 200, 60 + 100);
    ASSERT_EQ(win->Selection().select, (Rect{120, 90, 280, 210}));
    driver.AnswerDialog(Fill({{IDC_NEWNAME, "FIT"}, {IDC_HSIZE, "64"}, {IDC_VSIZE, "48"}}));
    driver.PressKey(*win, platform::Key::enter);
    ASSERT_TRUE(win->Job().active);
    RunUntilDone();
    const Bounds b = BoundsOf(HeaderOf("FIT.ZIM"));
    // 64 x 48 keeps the aspect, so the bounds come straight from the selection: real -1.8125 to
    // -1.0625 and imaginary 0.421875 to 0.984375. Rows count downwards while the imaginary part
    // grows upwards, so the top row gives maxY.
    EXPECT_NEAR(static_cast<double>(b.minX), -2.0 + 3.0 * 40 / 640, 1e-15);
    EXPECT_NEAR(static_cast<double>(b.maxX), -2.0 + 3.0 * 200 / 640, 1e-15);
    EXPECT_NEAR(static_cast<double>(b.maxY), 1.125 - 2.25 * 30 / 480, 1e-15);
    EXPECT_NEAR(static_cast<double>(b.minY), 1.125 - 2.25 * 150 / 480, 1e-15);
}

}  // namespace
