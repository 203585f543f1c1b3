// Opening images, painting, scrolling, the zoom view, the image directory.
#include <fstream>

#include "app/app_fixture.h"
#include "platform/gui/frame_window.h"
#include "resources/dialogs.h"

using namespace app_testing;
using platform::ScrollBarId;

namespace {

// Drives the window through its menu, dialogs and scroll calls and judges the result by single
// client pixels, titles and messages. Image files are made so that a count tells its row or
// column, which lets one pixel show what part of the image was drawn. Where the colour is not
// known in advance, a separate CImageFile reads the same rows through the window's colour table
// and gives the expected palette index. Dialog answers are queued before the menu choice that
// opens the dialog, and events are processed before pixels are read. Index gives the palette index
// of a system colour for comparison with raw pixels.
std::uint8_t Index(platform::SysColorId id) {
    return platform::ColorToIndex(platform::SysColor(id));
}

// The limit is captured by value, so the returned function stays valid after this call. Counts run
// from 0 to limit - 1 and never reach the limit, so no pixel is inside the set; row 30, column 25
// with limit 50 gives 5. The limit must not be 0.
auto Gradient(std::uint16_t limit) {
    return [limit](unsigned r, unsigned c) { return static_cast<std::uint16_t>((r + c) % limit); };
}

}  // namespace

TEST_F(AppTest, OpenImageCases) {
    Put("MAIN.ZIM", ImageFile(32, 32, 50, Gradient(50), 32, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    Put("OTHER.ZIM", ImageFile(40, 30, 50, Gradient(50), 30, "OTHER"));
    Put("OTHER.CLR", ColorFile(20));
    Put("NOCLR.ZIM", ImageFile(40, 30, 50, Gradient(50), 30, "NOCLR"));
    // No rows are stored, as the width in the header alone must cause the refusal: 65536 is one
    // more than 16 bits hold.
    Put("WIDE.ZIM", ImageFile(65536, 2, 50, Gradient(50), 0, "WIDE"));
    using Msgs = std::vector<std::pair<std::string, std::string>>;
    // The cases keep three outcomes apart: cancelling leaves MAIN as it was, an image that cannot
    // be opened leaves the window with none, and a colour file that cannot be opened costs a
    // message but the image stays open.
    struct Case {
        const char* what;
        platform::TestDriver::FileAnswer answer;
        bool withDefault;
        std::string title;
        Msgs messages;
        bool open;
    } cases[] = {
        {"cancelled", {false, "", {}}, true, "MAIN", {}, true},
        {"opened", {true, "C:\\ZELTO", {"OTHER.ZIM"}}, true, "OTHER", {}, true},
        {"missing",
         {true, "C:\\ZELTO", {"NONE.ZIM"}},
         true,
         "Zelto",
         {{"Can't Open\nC:\\ZELTO\\NONE.ZIM: No such file or directory", "Error"}},
         false},
        {"refused header",
         {true, "C:\\ZELTO", {"WIDE.ZIM"}},
         true,
         "Zelto",
         {{"Can't Open\nC:\\ZELTO\\WIDE.ZIM: its header gives a width of 65536, above 65535",
           "Error"}},
         false},
        {"colour file falls back to DEFAULT.CLR",
         {true, "C:\\ZELTO", {"NOCLR.ZIM"}},
         true,
         "NOCLR",
         {},
         true},
        {"DEFAULT.CLR missing too",
         {true, "C:\\ZELTO", {"NOCLR.ZIM"}},
         false,
         "NOCLR",
         {{"Can't open file", "Error"}},
         true},
    };
    for (const auto& c : cases) {
        // Each case a first session: no image last shown to reopen.
        std::filesystem::remove(tmp.Path() / "state" / "zelto" / "history");
        // Files outlast the window, so a DEFAULT.CLR from the case before would hide the missing
        // one. Removing a file that is not there is no error.
        std::filesystem::remove(OnZelto("DEFAULT.CLR"));
        if (c.withDefault)
            Put("DEFAULT.CLR", ColorFile(30));
        Start();
        StartUp();
        ASSERT_EQ(win->Title(), "MAIN") << c.what;
        // The driver gathers messages over all cases, so only those after this count belong to the
        // choice below.
        const std::size_t before = driver.Messages().size();
        driver.AnswerFileDialog(c.answer);
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENIMAGE)) << c.what;
        Msgs shown;
        for (std::size_t i = before; i < driver.Messages().size(); ++i) {
            shown.emplace_back(driver.Messages()[i].text, driver.Messages()[i].caption);
        }
        EXPECT_EQ(shown, c.messages) << c.what;
        EXPECT_EQ(win->DisplayedImage().IsOpen() != 0, c.open) << c.what;
        EXPECT_EQ(win->Title(), c.title) << c.what;
        win.reset();
    }
    // The dialog proposed image files in the image directory.
    ASSERT_FALSE(driver.FileDialogs().empty());
    // The first dialog is that of the cancelled case, opened while the image directory was still
    // the initial one.
    const auto& p = driver.FileDialogs().front().params;
    EXPECT_TRUE(driver.FileDialogs().front().open);
    EXPECT_EQ(p.initialDir, "C:\\ZELTO");
    EXPECT_EQ(p.defExt, "ZIM");
    ASSERT_EQ(p.filters.size(), 1u);
    EXPECT_EQ(p.filters[0].description, "Image Files (*.ZIM)");
    EXPECT_EQ(p.filters[0].pattern, "*.ZIM");
}

TEST_F(AppTest, HalfComputedImageShowsLimitRowsThenBackground) {
    // 12 of 48 rows stored: rows 12-15 complete the last block with the limit's colour, the
    // rest is background.
    Put("MAIN.ZIM", ImageFile(
                        64, 48, 50, [](unsigned, unsigned) { return 3; }, 12, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    Start();
    StartUp();
    driver.ProcessEvents();
    // The column lies five pixels inside the image, and y0 = 216 is its top row. Row 11 is then
    // the last one stored, row 13 lies in the filled end of its block, and rows 20 and 47 lie in
    // blocks that were never written.
    const int x0 = (640 - 64) / 2 + 5, y0 = (480 - 48) / 2;
    const std::uint32_t computed = driver.RawPixel(*win, x0, y0 + 11);
    EXPECT_GE(computed, 10u);
    const std::uint32_t limit = driver.RawPixel(*win, x0, y0 + 13);
    EXPECT_NE(limit, computed);
    EXPECT_EQ(driver.PresentedPixel(*win, x0, y0 + 13), 0u) << "points of the set are black";
    EXPECT_EQ(driver.RawPixel(*win, x0, y0 + 20), Index(platform::SysColorId::scrollBar));
    EXPECT_EQ(driver.RawPixel(*win, x0, y0 + 47), Index(platform::SysColorId::scrollBar));
}

TEST_F(AppTest, NoImageShowsItsMessage) {
    Start();
    StartUp();
    driver.ProcessEvents();
    // The text is centred on the baseline at the middle of the client area.
    const std::uint8_t text = Index(platform::SysColorId::windowText);
    // Counts text pixels in a box of 240 x 16 around x = 320 that ends on the baseline at y = 240.
    // A lower bound instead of exact pixels keeps the test free of the font's shapes.
    int inked = 0;
    for (int x = 200; x < 440; ++x) {
        for (int y = 225; y < 241; ++y)
            inked += driver.RawPixel(*win, x, y) == text;
    }
    EXPECT_GT(inked, 50);
    EXPECT_EQ(driver.RawPixel(*win, 20, 20), Index(platform::SysColorId::window));
}

TEST_F(AppTest, ScrollRangesAndCodes) {
    // A scroll unit is 8 pixels and a partial unit is dropped: 645 - 640 = 5 gives 0, 648 - 640 =
    // 8 gives 1, and 1000 - 480 = 520 gives 65. A bar is shown only when its maximum is above 0.
    struct Range {
        unsigned w, h;
        int xmax, ymax;
    } ranges[] = {{645, 100, 0, 0}, {648, 100, 1, 0}, {100, 1000, 0, 65}, {64, 48, 0, 0}};
    for (const auto& r : ranges) {
        Put("MAIN.ZIM", ImageFile(r.w, r.h, 50, Gradient(50), r.h, "MAIN"));
        Put("MAIN.CLR", ColorFile());
        Start();
        StartUp();
        EXPECT_EQ(win->Scroll().xmax, r.xmax) << r.w << "x" << r.h;
        EXPECT_EQ(win->Scroll().ymax, r.ymax) << r.w << "x" << r.h;
        EXPECT_EQ(win->ScrollBarVisible(ScrollBarId::horizontal), r.xmax > 0);
        EXPECT_EQ(win->ScrollBarVisible(ScrollBarId::vertical), r.ymax > 0);
        win.reset();
    }

    // MAIN.CLR is still there from the loop above.
    Put("MAIN.ZIM", ImageFile(1000, 1000, 50, Gradient(50), 1000, "MAIN"));
    Start();
    StartUp();
    const int xmax = win->Scroll().xmax, ymax = win->Scroll().ymax;
    // The steps below go as far as position 12, so the maxima must lie beyond that or clamping
    // would change the expected values.
    ASSERT_GT(xmax, 16);
    ASSERT_GT(ymax, 16);
    // Positions carry over from step to step. A page is 8 units, so 1 becomes 9. The two bars
    // differ: the vertical one follows kThumbTrack and ignores kThumbPosition, the horizontal one
    // does the opposite and also ignores kTop and kBottom. Line and page steps are clamped, as
    // when the horizontal page up from 5 ends at 0.
    struct Step {
        ScrollBarId bar;
        int code, pos;
        int x, y;  // positions after the step
    } steps[] = {
        {ScrollBarId::vertical, platform::kLineDown, 0, 0, 1},
        {ScrollBarId::vertical, platform::kPageDown, 0, 0, 9},
        {ScrollBarId::vertical, platform::kThumbTrack, 12, 0, 12},
        {ScrollBarId::vertical, platform::kThumbPosition, 3, 0, 12},
        {ScrollBarId::horizontal, platform::kThumbTrack, 12, 0, 12},
        {ScrollBarId::horizontal, platform::kThumbPosition, 5, 5, 12},
        {ScrollBarId::vertical, platform::kBottom, 0, 5, ymax},
        {ScrollBarId::vertical, platform::kLineDown, 0, 5, ymax},
        {ScrollBarId::vertical, platform::kTop, 0, 5, 0},
        {ScrollBarId::vertical, platform::kLineUp, 0, 5, 0},
        {ScrollBarId::horizontal, platform::kTop, 0, 5, 0},
        {ScrollBarId::horizontal, platform::kBottom, 0, 5, 0},
        {ScrollBarId::horizontal, platform::kPageUp, 0, 0, 0},
        {ScrollBarId::horizontal, platform::kEndScroll, 0, 0, 0},
    };
    for (const auto& s : steps) {
        win->OnScroll(s.bar, s.code, s.pos);
        EXPECT_EQ(win->Scroll().xpos, s.x) << "code " << s.code;
        EXPECT_EQ(win->Scroll().ypos, s.y) << "code " << s.code;
    }
    // A scrolled paint shows the image from the scroll offset: count (r + c) % 50 at 8 rows down.
    win->OnScroll(ScrollBarId::vertical, platform::kLineDown, 0);
    driver.ProcessEvents();
    // This is row 8, column 0, with count 8. After the scroll back, client pixel (8, 0) is row 0,
    // column 8, also with count 8, so both must have the same index.
    const std::uint32_t atOrigin = driver.RawPixel(*win, 0, 0);
    win->OnScroll(ScrollBarId::vertical, platform::kLineUp, 0);
    driver.ProcessEvents();
    EXPECT_EQ(driver.RawPixel(*win, 8, 0), atOrigin) << "count 8 moved with the scroll";
}

TEST_F(AppTest, ZoomViewCentresAndCropsAndExitShowsTheCursor) {
    // Row r of the image holds count r: the top row shown tells which rows the view took.
    Put("MAIN.ZIM", ImageFile(
                        64, 2000, 2000, [](unsigned r, unsigned) { return r; }, 2000, "MAIN"));
    Put("MAIN.CLR", ColorFile(236));
    Start();
    StartUp();
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_ZOOM));
    driver.ProcessEvents();
    EXPECT_EQ(win->ViewState(), VIEW_ZOOM);
    EXPECT_LT(platform::CursorShowCount(), 0);
    // Read after the switch to the zoom view, since the client area may have another size there.
    const platform::Rect screen = win->ClientRect();
    const int sw = screen.Width(), sh = screen.Height();
    // Both offsets centre the image, and a negative one crops it. With a height of 480, yo is
    // -760, so row 760 is at the top. The assertion below makes sure that the image really is
    // cropped.
    const int xo = (sw - 64) / 2, yo = (sh - 2000) / 2;
    ASSERT_LT(yo, 0);
    const std::uint8_t grey = Index(platform::SysColorId::scrollBar);
    EXPECT_EQ(driver.RawPixel(*win, xo - 1, 0), grey);
    EXPECT_EQ(driver.RawPixel(*win, xo + 64, 0), grey);
    // The middle rows: row -yo at the top of the screen, as row -yo of the image view would be.
    ASSERT_TRUE(win->DisplayedImage().IsOpen());
    // A reader of its own, so that seeking does not move the file position the window paints from.
    CImageFile img;
    img.SetPath(win->DisplayedImage().Path());
    ASSERT_EQ(img.OpenForRead(), 1);
    std::vector<std::uint16_t> counts(8 * 64);
    std::vector<std::uint8_t> cells(8 * 64);
    ASSERT_EQ(img.SeekRow(static_cast<unsigned>(-yo)), 1);
    ASSERT_EQ(img.ReadBlockPaletteIndices(counts.data(), 8 * 64,
                                          win->Colors().colortable.Lookup().data(), cells.data()),
              1);
    EXPECT_EQ(driver.RawPixel(*win, xo, 0), cells[0]);
    // The last of the 512 cells read, row 7 and column 63, so both far edges of the block are
    // checked.
    EXPECT_EQ(driver.RawPixel(*win, xo + 63, 7), cells[7 * 64 + 63]);

    // F12 again does nothing; Exit from the zoom view leaves the cursor visible.
    win->OnCommand(IDM_ZOOM);
    // The cursor is hidden while its show count is below 0. A second zoom command must not bring
    // it back, and Exit must, since the count would otherwise stay negative after the window is
    // gone.
    EXPECT_LT(platform::CursorShowCount(), 0);
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_EXIT));
    EXPECT_GE(platform::CursorShowCount(), 0);
    EXPECT_TRUE(win->IsDestroyed());
}

TEST_F(AppTest, AnImageWiderThanTheHeadersSignedEdgeScrollsAndZooms) {
    // 40000 columns, past the 32768 the signed right edge holds; column c holds count c % 200.
    constexpr unsigned kW = 40000;
    Put("MAIN.ZIM", ImageFile(
                        kW, 16, 200, [](unsigned, unsigned c) { return c % 200; }, 16, "MAIN"));
    Put("MAIN.CLR", ColorFile(236));
    Start();
    StartUp();
    ASSERT_TRUE(win->DisplayedImage().IsOpen());
    ASSERT_EQ(win->DisplayedImage().Width(), kW);
    CImageFile img;
    img.SetPath(win->DisplayedImage().Path());
    ASSERT_EQ(img.OpenForRead(), 1);
    // Eight full rows, 320,000 cells, in row order: column c of row 3 is at 3 * kW + c.
    std::vector<std::uint16_t> counts(8 * kW);
    std::vector<std::uint8_t> cells(8 * kW);
    ASSERT_EQ(img.ReadBlockPaletteIndices(counts.data(), 8 * kW,
                                          win->Colors().colortable.Lookup().data(), cells.data()),
              1);
    // The 16 rows sit in the middle of the client area's height; row 3 is looked at.
    const int sw = win->ClientRect().Width();
    const int y = (win->ClientRect().Height() - 16) / 2 + 3;
    const int xmax = win->Scroll().xmax;
    // Without this the farthest position might start before column 32768 and the test would miss
    // the range it is for. A client width of 640 gives a maximum of 4920, which starts at column
    // 39360.
    ASSERT_GT(xmax * win->Scroll().xunit, 32768);
    for (int pos : {0, xmax / 2, xmax}) {
        win->OnScroll(ScrollBarId::horizontal, platform::kThumbPosition, pos);
        driver.ProcessEvents();
        ASSERT_EQ(win->Scroll().xpos, pos);
        const int first = pos * win->Scroll().xunit;
        // The left edge, the middle and the last client column, so a wrong offset or a cut at the
        // right edge shows up.
        for (int x : {0, sw / 2, sw - 1})
            EXPECT_EQ(driver.RawPixel(*win, x, y), cells[3 * kW + first + x])
                << "column " << first + x << " at scroll position " << pos;
    }
    // The zoom view centres it: the screen's left edge shows the middle columns.
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_ZOOM));
    driver.ProcessEvents();
    const int zw = win->ClientRect().Width();
    const int zy = (win->ClientRect().Height() - 16) / 2 + 3;
    // The minus applies to the bracket before the division, which gives (40000 - zw) / 2. A width
    // of 640 starts at column 19680.
    const int left = -(zw - static_cast<int>(kW)) / 2;
    EXPECT_EQ(driver.RawPixel(*win, 0, zy), cells[3 * kW + left]);
    EXPECT_EQ(driver.RawPixel(*win, zw - 1, zy), cells[3 * kW + left + zw - 1]);
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_EXIT));
}

TEST_F(AppTest, SetImagePathOpensMainOfTheNewDirectory) {
    const auto d = tmp.Path() / "d";
    std::filesystem::create_directories(d / "IMAGES");
    // Drive D: is mapped to a directory of the test, so the DOS paths typed below lead to files
    // made here.
    platform::SetDriveRoot('D', d.string());
    testing_support::WriteBytes(d / "IMAGES" / "MAIN.ZIM",
                                ImageFile(20, 20, 50, Gradient(50), 20, "MAIN"));
    testing_support::WriteBytes(d / "IMAGES" / "MAIN.CLR", ColorFile());
    Start();
    StartUp();
    driver.AnswerDialog(platform::DialogScript()
                            .Inspect([](platform::Dialog& dlg) {
                                EXPECT_EQ(dlg.GetItemText(IDC_IMAGEPATH), "C:\\ZELTO");
                            })
                            .SetText(IDC_IMAGEPATH, "D:\\IMAGES\\")
                            .Key(platform::Key::enter));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SETIMAGEPATH));
    // The typed path ends in a backslash; it is split into drive and directory, and the directory
    // is kept without that last backslash. The two parts are saved under separate keys.
    EXPECT_EQ(win->Images().drive, "D:");
    EXPECT_EQ(win->Images().dir, "\\IMAGES");
    EXPECT_TRUE(win->DisplayedImage().IsOpen());
    EXPECT_EQ(win->DisplayedImage().Path(), "D:\\IMAGES\\MAIN.ZIM");
    EXPECT_EQ(win->Title(), "MAIN");
    std::ifstream ini(tmp.Path() / "config" / "zelto" / "zelto.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("imagedrv=D:"), std::string::npos) << text;
    EXPECT_NE(text.find("imagedirs=\\IMAGES"), std::string::npos) << text;

    // Cancel changes nothing; a directory that is not there is refused in the dialog, which
    // stays open with the text selected, and nothing is saved.
    driver.AnswerDialog(platform::DialogScript().Key(platform::Key::escape));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SETIMAGEPATH));
    EXPECT_EQ(win->DisplayedImage().Path(), "D:\\IMAGES\\MAIN.ZIM");
    // Stays false unless the Inspect step runs after the refused Enter with the focus on the path
    // field. The Escape that follows is needed to end the dialog, as Enter did not.
    bool stayed = false;
    driver.AnswerDialog(
        platform::DialogScript()
            .SetText(IDC_IMAGEPATH, "D:\\NOWHERE")
            .Key(platform::Key::enter)
            .Inspect([&](platform::Dialog& dlg) { stayed = dlg.FocusId() == IDC_IMAGEPATH; })
            .Key(platform::Key::escape));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SETIMAGEPATH));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Messages().back(),
              (std::pair<std::string, std::string>{"The directory D:\\NOWHERE does not exist.",
                                                   "Set Image Path"}));
    EXPECT_EQ(win->Images().dir, "\\IMAGES");
    EXPECT_EQ(win->DisplayedImage().Path(), "D:\\IMAGES\\MAIN.ZIM");
    // Opened anew, because the first stream has already been read to its end.
    std::ifstream again(tmp.Path() / "config" / "zelto" / "zelto.ini");
    text.assign(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("imagedirs=\\IMAGES"), std::string::npos) << text;
    // A directory that exists but holds no MAIN.ZIM is accepted by the dialog. The failure comes
    // only when the image is opened, and it leaves the window without one, where the refused
    // directory kept the old image.
    std::filesystem::create_directories(d / "EMPTY");
    driver.AnswerDialog(
        platform::DialogScript().SetText(IDC_IMAGEPATH, "D:\\EMPTY").Key(platform::Key::enter));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SETIMAGEPATH));
    EXPECT_EQ(Messages().back(),
              (std::pair<std::string, std::string>{
                  "Can't Open\nD:\\EMPTY\\MAIN.ZIM: No such file or directory", "Error"}));
    EXPECT_FALSE(win->DisplayedImage().IsOpen());
}
