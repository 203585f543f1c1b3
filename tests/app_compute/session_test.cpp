// Whole sessions as a user has them: zoom in, watch the computation, export, describe and compute
// the description again; cancel a computation; queue descriptions; the export failures.
#include <QImage>
#include <sstream>

#include "compute_fixture.h"
#include "interchange/description.h"
#include "support/file_size_limit.h"

using namespace compute_testing;
using platform::MouseEvent;
using platform::Rect;

namespace {

class SessionTest : public ComputeTest {
  protected:
    std::string Text(const std::string& name) {
        const auto b = ReadBytes(OnZelto(name));
        return {b.begin(), b.end()};
    }
    // A description of a small image, its colours one range and one band.
    void PutDescription(const std::string& name, unsigned width, unsigned height) {
        const std::string text = "ULX -2.0\nULY 1.0\nLRX 1.0\nLRY -1.0\nITER 40\nWIDTH " +
                                 std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                                 "\nRANGE 0 20 HIS REDTOGREEN (255,0,0)-(0,0,255)\n"
                                 "BAND 0 39 1 0 (0) CONCATENATE\nIMAGEDESC " +
                                 name + "\n";
        Put(name + ".DSC", {text.begin(), text.end()});
    }
    static std::size_t ImageBytes(unsigned w, unsigned h) {
        return ImageHeader::kSize + std::size_t{2} * w * h;
    }
};

// The fields of a description as a plain reader sees them: keyword, then the rest of the line.
std::multimap<std::string, std::string> Fields(const std::string& text) {
    std::multimap<std::string, std::string> f;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank != std::string::npos)
            f.emplace(line.substr(0, blank), line.substr(blank + 1));
    }
    return f;
}

TEST_F(SessionTest, ZoomInWatchExportDescribeAndComputeAgain) {
    // Over a bulb of the set, where points take the whole depth: the computation spans many idle
    // calls.
    OpenMain(320, 240, 640, 480, {"-0.16", "-0.08", "0.80", "0.86"});
    // F4, carry the selection over the image, make it smaller, Enter.
    driver.PressKey(*win, platform::Key::f4);
    driver.Mouse(*win, MouseEvent::move, 300, 220);
    driver.Mouse(*win, MouseEvent::leftDown, 300, 220);
    driver.Mouse(*win, MouseEvent::leftUp, 300, 220);
    ASSERT_EQ(win->Selection().select, (Rect{279, 203, 321, 237}));
    driver.AnswerDialog(platform::DialogScript()
                            .Type(IDC_NEWNAME, "zoom1")
                            .SetText(IDC_DEPTH, "20000")
                            .SetText(IDC_HSIZE, "64")
                            .SetText(IDC_VSIZE, "100")
                            .Check(IDC_BACKGROUND, false)
                            .Press(platform::kIdOk));
    driver.PressKey(*win, platform::Key::enter);
    ASSERT_TRUE(win->Job().active);
    EXPECT_EQ(win->Job().header.Name(), "ZOOM1");

    // The computation is shown from its start, its place empty; the bands appear as they are
    // finished: rows stored so far in the image's colours, the rest still the background.
    const std::uint32_t background =
        platform::ColorToIndex(platform::SysColor(platform::SysColorId::scrollBar));
    const int left = (640 - 64) / 2, top = (480 - 100) / 2;
    EXPECT_EQ(&win->ShownImage(), &win->Computation().Image());
    EXPECT_EQ(Screen(), std::vector<std::uint32_t>(640 * 480, background));
    while (win->Job().active) {
        driver.RunIdle(1);
        driver.ProcessEvents();
        if (!win->Job().active)
            break;
        // The last stored row is drawn (above the image: the margin, the background too), and
        // the rows after the block being computed are still the background.
        const int stored = win->Job().row / 8 * 8;
        EXPECT_EQ(driver.RawPixel(*win, left + 32, top + stored - 1) != background, stored > 0)
            << "row " << stored - 1;
        EXPECT_EQ(driver.RawPixel(*win, left + 32, top + std::min(stored + 8, 99)), background)
            << "row " << stored + 8;
    }
    // The title counts up each 8 rows, then names the new image.
    std::vector<std::string> want = {"ZOOM1 0%"};
    for (int row = 7; row < 100; row += 8)
        want.push_back("ZOOM1 " + std::to_string(row * 100 / 100) + "%");
    want.push_back("ZOOM1");
    std::vector<std::string> titles;
    for (const std::string& t : driver.Titles()) {
        if (t.rfind("ZOOM1", 0) == 0 && (titles.empty() || titles.back() != t))
            titles.push_back(t);
    }
    EXPECT_EQ(titles, want);
    EXPECT_EQ(titles[1], "ZOOM1 7%");

    // Shown in its colours: each pixel is its count's lookup cell.
    ASSERT_EQ(win->DisplayedImage().BaseName(), "ZOOM1");
    const auto zim = ReadBytes(OnZelto("ZOOM1.ZIM"));
    ASSERT_EQ(zim.size(), ImageBytes(64, 100));
    driver.ProcessEvents();
    for (const auto& [c, r] : {std::pair{0, 0}, {63, 0}, {31, 50}, {63, 99}}) {
        const std::size_t at = ImageHeader::kSize + 2 * (std::size_t{64} * r + c);
        const unsigned count = zim[at] | zim[at + 1] << 8;
        EXPECT_EQ(driver.RawPixel(*win, left + c, top + r),
                  win->Colors().colortable.Lookup()[win->Colors().colortable.CellOf(count)]);
    }
    EXPECT_TRUE(Exists("ZOOM1.CLR"));
    EXPECT_FALSE(Exists("ZOOM1.CTX"));

    // Write BMP: Qt's own reader takes it, in the screen's colours.
    driver.ChooseMenu(*win, IDM_WRITEBMP);
    QImage bmp;
    ASSERT_TRUE(bmp.load(QString::fromStdString(OnZelto("ZOOM1.bmp").string()), "BMP"));
    EXPECT_EQ(bmp.width(), 64);
    EXPECT_EQ(bmp.height(), 100);
    for (const auto& [c, r] : {std::pair{0, 0}, {40, 70}, {63, 99}}) {
        const std::size_t at = ImageHeader::kSize + 2 * (std::size_t{64} * r + c);
        const unsigned count = zim[at] | zim[at + 1] << 8;
        // Inside the set black, elsewhere what the screen shows.
        const bool inside = count == win->DisplayedImage().Limit();
        EXPECT_EQ(bmp.pixel(c, r) & 0xFFFFFF,
                  inside ? 0u : driver.PresentedPixel(*win, left + c, top + r) & 0xFFFFFF)
            << c << "," << r;
    }

    // Write Desc: the image's texts, sizes, colouring and name.
    driver.ChooseMenu(*win, IDM_WRITEDESC);
    const auto desc = Fields(Text("ZOOM1.dsc"));
    const ImageHeader& h = win->DisplayedImage().Header();
    auto one = [&](const std::string& k) {
        EXPECT_EQ(desc.count(k), 1u) << k;
        return desc.count(k) ? desc.find(k)->second : std::string();
    };
    EXPECT_EQ(one("ULX"), win->DisplayedImage().MinXText());
    EXPECT_EQ(one("ULY"), win->DisplayedImage().MaxYText());
    EXPECT_EQ(one("LRX"), win->DisplayedImage().MaxXText());
    EXPECT_EQ(one("LRY"), win->DisplayedImage().MinYText());
    EXPECT_EQ(one("ITER"), std::to_string(h.limit));
    EXPECT_EQ(one("WIDTH"), "64");
    EXPECT_EQ(one("HEIGHT"), "100");
    EXPECT_EQ(one("IMAGEDESC"), "ZOOM1");
    EXPECT_EQ(one("RANGE"), "0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)");
    EXPECT_EQ(desc.count("BAND"), static_cast<std::size_t>(win->Colors().colortable.NBands()));
    EXPECT_TRUE(driver.Messages().empty());

    // Compute Description of that file makes the same image file again.
    std::filesystem::remove(OnZelto("ZOOM1.ZIM"));
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"ZOOM1.dsc"}});
    driver.PressKey(*win, platform::Key::f11);
    ASSERT_TRUE(win->Job().active);
    RunUntilDone();
    EXPECT_EQ(ReadBytes(OnZelto("ZOOM1.ZIM")), zim);
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(SessionTest, CancelComputeAsksThenDeletesExactlyTheJobsFiles) {
    Put("NEW.ZIM", ImageFile(32, 24, 50, Stripes, 24, "NEW"));
    Put("NEW.CLR", ColorFile());
    Put("NEW.DSC", {'x'});
    Put("NEWER.ZIM", ImageFile(8, 8, 50, Stripes, 8, "NEWER"));
    const struct {
        const char* label;
        bool showNew;  // the displayed image is the one the job recomputes
        int answer;
    } cases[] = {
        {"other image shown", false, platform::kIdOk},
        {"job's image shown", true, platform::kIdOk},
        {"not confirmed", false, platform::kIdCancel},
    };
    OpenMain();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!Exists("NEW.ZIM"))
            Put("NEW.ZIM", ImageFile(32, 24, 50, Stripes, 24, "NEW"));
        const std::string shown = c.showNew ? "NEW.ZIM" : "MAIN.ZIM";
        driver.AnswerFileDialog({true, "C:\\ZELTO", {shown}});
        driver.PressKey(*win, platform::Key::f2);
        ASSERT_EQ(win->DisplayedImage().BaseName(), c.showNew ? "NEW" : "MAIN");
        driver.AnswerDialog(Fill({{IDC_NEWNAME, "NEW"}, {IDC_HSIZE, "600"}, {IDC_VSIZE, "400"}}));
        driver.ChooseMenu(*win, IDM_REDO);
        ASSERT_TRUE(win->Job().active);
        driver.RunIdle(1);  // part of it computed
        const auto files = Files();

        const std::size_t before = driver.Messages().size();
        driver.AnswerMessageBox(c.answer);
        driver.ChooseMenu(*win, IDM_CANCELCOMPUTE);
        ASSERT_EQ(driver.Messages().size(), before + 1);
        EXPECT_EQ(driver.Messages().back().text, "Stop computation and delete NEW.ZIM,.CLR,.CTX\n");
        EXPECT_EQ(driver.Messages().back().caption, "Confirm");
        EXPECT_TRUE(driver.Messages().back().okCancel);
        // Not confirmed, nothing changes; confirmed, the job's files go, and with them the room
        // the job kept for its context (NEW~XXXXXX.$CT).
        const bool confirmed = c.answer == platform::kIdOk;
        EXPECT_EQ(win->Job().active, !confirmed);
        std::vector<std::string> left = files;
        std::erase_if(left, [&](const std::string& f) {
            return confirmed && (f == "NEW.ZIM" || f == "NEW.CLR" || f.starts_with("NEW~"));
        });
        EXPECT_EQ(Files(), left);
        // The one not confirmed is cancelled now, for the next case.
        if (!confirmed) {
            driver.AnswerMessageBox(platform::kIdOk);
            driver.ChooseMenu(*win, IDM_CANCELCOMPUTE);
        }
        EXPECT_FALSE(win->Job().active);
        EXPECT_EQ(win->DisplayedImage().BaseName(), "MAIN") << "switched to MAIN before deleting";
        EXPECT_EQ(win->Title(), "MAIN");
    }
}

TEST_F(SessionTest, QueuedDescriptionsAreComputedOneAfterAnother) {
    OpenMain();
    PutDescription("ONE", 16, 10);
    PutDescription("TWO", 8, 8);
    PutDescription("THREE", 12, 9);
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"ONE.DSC", "TWO.DSC", "THREE.DSC"}});
    driver.PressKey(*win, platform::Key::f11);
    ASSERT_TRUE(win->Job().active);
    EXPECT_EQ(win->Descriptions().requests.size(), 3u);
    RunUntilDone();
    EXPECT_EQ(win->Descriptions().next, 3u);
    EXPECT_EQ(ReadBytes(OnZelto("ONE.ZIM")).size(), ImageBytes(16, 10));
    EXPECT_EQ(ReadBytes(OnZelto("TWO.ZIM")).size(), ImageBytes(8, 8));
    EXPECT_EQ(ReadBytes(OnZelto("THREE.ZIM")).size(), ImageBytes(12, 9));
    // In the dialog's order, each computed in the background behind MAIN.
    std::vector<std::string> started;
    for (const std::string& t : driver.Titles()) {
        for (const char* name : {"ONE", "TWO", "THREE"}) {
            if (t == std::string("MAIN (") + name + " 0%)")
                started.push_back(name);
        }
    }
    EXPECT_EQ(started, (std::vector<std::string>{"ONE", "TWO", "THREE"}));
    EXPECT_EQ(win->DisplayedImage().BaseName(), "MAIN");
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(SessionTest, AQueueHoldsTheFirst256Files) {
    OpenMain();
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("D" + std::to_string(i) + ".DSC");
    driver.AnswerFileDialog({true, "C:\\ZELTO", names});
    driver.PressKey(*win, platform::Key::f11);
    ASSERT_EQ(win->Descriptions().requests.size(), 256u);
    EXPECT_EQ(win->Descriptions().requests[255].descPath, "C:\\ZELTO\\D255.DSC");
    EXPECT_EQ(Messages(),
              (Msgs{{"44 description files were left out: at most 256 are computed in one go.",
                     "Compute"}}));
    // The first one does not exist: nothing starts, as after a cancelled dialog.
    EXPECT_FALSE(win->Job().active);
}

TEST_F(SessionTest, NoSecondComputationWhileOneRuns) {
    OpenMain();
    driver.AnswerDialog(Fill({{IDC_NEWNAME, "LONG"}, {IDC_HSIZE, "600"}, {IDC_VSIZE, "400"}}));
    driver.ChooseMenu(*win, IDM_REDO);
    ASSERT_TRUE(win->Job().active);
    const auto job = win->Job().ToBytes();
    driver.ChooseMenu(*win, IDM_REDO);
    driver.PressKey(*win, platform::Key::f11);
    EXPECT_EQ(Messages(), (Msgs{{"A computation is already running.", "Compute"},
                                {"A computation is already running.", "Compute"}}));
    EXPECT_EQ(driver.DialogCaptions().size(), 1u);
    EXPECT_TRUE(driver.FileDialogs().empty());
    EXPECT_EQ(win->Job().ToBytes(), job);
}

TEST_F(SessionTest, DscToClrWritesTheColourFileOnly) {
    OpenMain();
    PutDescription("PAINT", 16, 10);
    const auto files = Files();
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"PAINT.DSC"}});
    driver.ChooseMenu(*win, IDM_DSCTOCLR);
    EXPECT_FALSE(win->Job().active);
    std::vector<std::string> want = files;
    want.push_back("PAINT.CLR");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Files(), want);
    CColorTable t;
    const auto clr = ReadBytes(OnZelto("PAINT.CLR"));
    t.FromFileBytes(clr);
    EXPECT_EQ(t.NRanges(), 1);
    EXPECT_EQ(t.Range(0).length, 20);
    EXPECT_EQ(t.NBands(), 1);
    // The set-up keeps what the description said.
    EXPECT_EQ(win->Setup().horizontalSize, "16");
    EXPECT_EQ(win->Setup().newImageName, "PAINT");
    // A cancelled dialog converts nothing; a name that is no plain base name is refused.
    driver.ChooseMenu(*win, IDM_DSCTOCLR);
    EXPECT_EQ(Files(), want);
    EXPECT_TRUE(driver.Messages().empty());
    const std::string bad = "RANGE 0 20 HIS REDTOGREEN (1,2,3)-(4,5,6)\nIMAGEDESC ..\\MAIN\n";
    Put("BAD.DSC", {bad.begin(), bad.end()});
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"BAD.DSC"}});
    driver.ChooseMenu(*win, IDM_DSCTOCLR);
    EXPECT_EQ(Messages(), (Msgs{{"line 2: IMAGEDESC must be 1 to 11 letters, digits, _ or -",
                                 "C:\\ZELTO\\BAD.DSC"}}));
    EXPECT_EQ(ReadBytes(OnZelto("MAIN.CLR")), ColorFile());
}

TEST_F(SessionTest, DescriptionOfOnlyADepthTakesTheDisplayedImage) {
    OpenMain(32, 24);
    Put("DEEP.DSC", {'I', 'T', 'E', 'R', ' ', '5', '0', '0', '\n'});
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"DEEP.DSC"}});
    driver.PressKey(*win, platform::Key::f11);
    RunUntilDone();
    // The displayed image's size and region, the depth given, the name TEMP.
    const auto zim = ReadBytes(OnZelto("TEMP.ZIM"));
    ASSERT_EQ(zim.size(), ImageBytes(32, 24));
    const ImageHeader h = ImageHeader::FromBytes(zim.data());
    EXPECT_EQ(h.limit, 500);
    for (const auto& [field, want] : {std::pair{h.minXText, -2.0},
                                      {h.maxXText, 1.0},
                                      {h.minYText, -1.125},
                                      {h.maxYText, 1.125}}) {
        EXPECT_NEAR(static_cast<double>(Real(ImageHeader::FieldText(field, 32))), want, 1e-18);
    }
    CColorTable t;
    t.FromFileBytes(ReadBytes(OnZelto("TEMP.CLR")));
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(t.Band(j).start, 499);
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(SessionTest, WriteBmpOnADirectDisplayHasTheScreensColours) {
    platform::SetDisplayKind(platform::DisplayKind::direct);
    OpenMain(32, 24);
    driver.ChooseMenu(*win, IDM_WRITEBMP);
    QImage bmp;
    ASSERT_TRUE(bmp.load(QString::fromStdString(OnZelto("MAIN.bmp").string()), "BMP"));
    EXPECT_EQ(bmp.depth(), 32) << "Qt reads 24-bit files into 32-bit images";
    ASSERT_EQ(bmp.width(), 32);
    // Row 0 is the top row; the image is centred at (304, 228).
    for (const auto& [c, r] : {std::pair{0, 0}, {31, 0}, {5, 23}}) {
        EXPECT_EQ(bmp.pixel(c, r) & 0xFFFFFF, driver.RawPixel(*win, 304 + c, 228 + r));
    }
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(SessionTest, ExportsThatCannotBeWrittenSaySo) {
    OpenMain();
    // A directory in the way of each file, which no permission lets a file replace.
    std::filesystem::create_directories(OnZelto("MAIN.bmp"));
    std::filesystem::create_directories(OnZelto("MAIN.dsc"));
    driver.ChooseMenu(*win, IDM_WRITEBMP);
    driver.ChooseMenu(*win, IDM_WRITEDESC);
    EXPECT_EQ(Messages(),
              (Msgs{{"Cannot write BMP file\nC:\\ZELTO\\MAIN.bmp: it is not a regular file",
                     "C:\\ZELTO\\MAIN.bmp"},
                    {"Cannot write description file\nC:\\ZELTO\\MAIN.dsc: it is not a regular file",
                     "C:\\ZELTO\\MAIN.dsc"}}));
    EXPECT_TRUE(std::filesystem::is_directory(OnZelto("MAIN.bmp")));
    // A file the system stops short: its reason.
    {
        testing_support::FileSizeLimit limit(300);
        driver.ChooseMenu(*win, IDM_WRITEPNG);
    }
    EXPECT_EQ(Messages().back(), (std::pair<std::string, std::string>{
                                     "Cannot write PNG file\nC:\\ZELTO\\MAIN.png: File too large",
                                     "C:\\ZELTO\\MAIN.png"}));

    // With no image open there is nothing to write.
    driver.AnswerFileDialog({true, "C:\\ZELTO", {"MISSING.ZIM"}});
    driver.PressKey(*win, platform::Key::f2);
    ASSERT_FALSE(win->DisplayedImage().IsOpen());
    const std::size_t before = driver.Messages().size();
    driver.ChooseMenu(*win, IDM_WRITEBMP);
    ASSERT_EQ(driver.Messages().size(), before + 1);
    EXPECT_EQ(driver.Messages().back().text, "No image is open.");
    EXPECT_FALSE(Exists(".bmp"));
    EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::arrow);
}

}  // namespace
