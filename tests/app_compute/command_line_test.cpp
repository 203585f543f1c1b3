// The window's command line: the options it takes and refuses, and a file given to it used as
// the menu command for its kind uses a chosen file; Write PNG beside Write BMP.
#include <QImage>
#include <cstdlib>

#include "app/command_line.h"
#include "compute_fixture.h"
#include "interchange/png.h"
#include "support/png_chunks.h"

using namespace compute_testing;

namespace {

// Checks the command line in two stages: ParseCommandLine by itself over a table of arguments,
// then the window started with a file. The window tests write their files into C:\ZELTO, start the
// window through StartWith and look at the displayed image, the files on disk and the messages the
// driver recorded. Where a computation is started, RunUntilDone comes before its result is read. A
// test that starts the window more than once resets win between the starts, while the files and
// the recorded messages carry over.
TEST(CommandLine, OptionsFilesAndMistakes) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
        std::string file;
        const char* error;  // part of the message, for usage errors
    };
    // The value after -platform is consumed, so "offscreen" does not count as the file, while
    // --style=Fusion carries its own value. After "--" a leading dash no longer makes an option,
    // which lets -odd.png through. Extensions match in any case (x.Clr), and --help wins over a
    // file already read, leaving file empty.
    const Case cases[] = {
        {{}, A::kRun, "", ""},
        {{"images/TOWER.ZIM"}, A::kRun, "images/TOWER.ZIM", ""},
        {{"-platform", "offscreen", "a.dsc"}, A::kRun, "a.dsc", ""},
        {{"--style=Fusion", "-reverse", "x.Clr"}, A::kRun, "x.Clr", ""},
        {{"--", "-odd.png"}, A::kRun, "-odd.png", ""},
        {{"a.zim", "--help"}, A::kHelp, "", ""},
        {{"--version"}, A::kVersion, "", ""},
        {{"--frobnicate"}, A::kUsageError, "", "unknown option --frobnicate"},
        {{"-x", "a.zim"}, A::kUsageError, "", "unknown option -x"},
        {{"-reverse=1"}, A::kUsageError, "", "unknown option -reverse=1"},
        {{"a.zim", "-platform"}, A::kUsageError, "", "-platform needs a value"},
        {{"a.zim", "b.zim"}, A::kUsageError, "", "one file at a time"},
        {{"photo.jpg"}, A::kUsageError, "", "cannot open photo.jpg"},
        {{"ZELTO"}, A::kUsageError, "", "cannot open ZELTO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandLine p = ParseCommandLine(c.args);
        EXPECT_EQ(p.action, c.action) << p.error;
        EXPECT_EQ(p.file, c.file);
        // Searching for "" finds it at position 0, so the rows with no expected error pass here
        // whatever p.error holds.
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

// Gives the tests a start-up with a file, the MAIN pair that start-up shows when no other image is
// asked for, and a reader for exported pictures.
class CommandLineTest : public ComputeTest {
  protected:
    // The window's start with a file of the command line.
    void StartWith(const std::string& dosPath) {
        // Start has to come first, since win is used right after it, also when an earlier window
        // was reset. The file is handed over before StartUp runs, and the events are processed
        // last so that the tests look at a settled window.
        Start();
        win->OpenOnStart(dosPath);
        StartUp();
        driver.ProcessEvents();
    }
    void PutMain() {
        Put("MAIN.ZIM", MainImage(32, 24));
        Put("MAIN.CLR", ColorFile());
    }
    // The format is named so that the file must really be of that kind, whatever its extension
    // says. A failed load marks the test as failed but still returns, with a null image.
    QImage Load(const std::string& name, const char* format) {
        QImage img;
        EXPECT_TRUE(img.load(QString::fromStdString(OnZelto(name).string()), format)) << name;
        return img;
    }
};

// The range length of 30 identifies OTHER.CLR: the table must come from the file beside the opened
// image.
TEST_F(CommandLineTest, AnImageOpensWithItsColours) {
    PutMain();
    Put("OTHER.ZIM", ImageFile(12, 7, 50, Stripes, 7, "OTHER"));
    Put("OTHER.CLR", ColorFile(30));
    StartWith("C:\\ZELTO\\OTHER.ZIM");
    EXPECT_EQ(win->DisplayedImage().BaseName(), "OTHER");
    EXPECT_EQ(win->Colors().colortable.Range(0).length, 30);
    EXPECT_TRUE(driver.Messages().empty());
}

// The image stays MAIN and only the table changes; 44 is the length written into WARM.CLR.
TEST_F(CommandLineTest, AColourTableColoursTheShownImage) {
    PutMain();
    Put("WARM.CLR", ColorFile(44));
    StartWith("C:\\ZELTO\\WARM.CLR");
    EXPECT_EQ(win->DisplayedImage().BaseName(), "MAIN");
    EXPECT_EQ(win->Colors().colortable.Range(0).length, 44);
    EXPECT_TRUE(driver.Messages().empty());
}

// IMAGEDESC names the result, so the computation must leave SMALL.ZIM and SMALL.CLR.
TEST_F(CommandLineTest, ADescriptionIsComputed) {
    PutMain();
    const std::string text =
        "ULX -2.0\nULY 1.0\nLRX 1.0\nLRY -1.0\nITER 40\nWIDTH 9\nHEIGHT 5\n"
        "RANGE 0 20 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 39 1 0 (0) CONCATENATE\n"
        "IMAGEDESC SMALL\n";
    Put("SMALL.DSC", {text.begin(), text.end()});
    StartWith("C:\\ZELTO\\SMALL.DSC");
    RunUntilDone();
    // Two bytes are stored per pixel, so 9 x 5 pixels make 90 bytes after the header.
    EXPECT_EQ(ReadBytes(OnZelto("SMALL.ZIM")).size(), ImageHeader::kSize + 2 * 9 * 5);
    EXPECT_TRUE(Exists("SMALL.CLR"));
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(CommandLineTest, AWrittenPngIsComputedAgainFromItsDescription) {
    PutMain();
    Put("OTHER.ZIM", ImageFile(12, 7, 50, Stripes, 7, "OTHER"));
    Put("OTHER.CLR", ColorFile(30));
    StartWith("C:\\ZELTO\\OTHER.ZIM");
    driver.ChooseMenu(*win, IDM_WRITEPNG);
    ASSERT_TRUE(Exists("OTHER.png"));
    // The first window goes and OTHER.ZIM is deleted, so the OTHER.ZIM read further down can only
    // come from computing the PNG's description.
    win.reset();
    std::filesystem::remove(OnZelto("OTHER.ZIM"));

    StartWith("C:\\ZELTO\\OTHER.png");
    RunUntilDone();
    const auto zim = ReadBytes(OnZelto("OTHER.ZIM"));
    ASSERT_EQ(zim.size(), ImageHeader::kSize + 2 * 12 * 7);
    const ImageHeader h = ImageHeader::FromBytes(zim.data());
    // The limit of 50 was given to ImageFile for the first OTHER.ZIM and has survived the trip
    // through the PNG.
    EXPECT_EQ(h.limit, 50);
    EXPECT_EQ(h.Name(), "OTHER");
    EXPECT_TRUE(driver.Messages().empty());
    // Nothing is left in the temporary directory (the test's own).
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Tmp()));
}

TEST_F(CommandLineTest, APicturesDescriptionIsReadFromMemoryAndRefusedWhenItIsNone) {
    PutMain();
    const std::string good =
        "ULX -2.0\nULY 1.0\nLRX 1.0\nLRY -1.0\nITER 40\nWIDTH 9\nHEIGHT 5\nIMAGEDESC SMALL\n";
    const struct {
        const char* what;
        std::string text;
        std::string message;  // the start of the one message; "" for none
    } cases[] = {
        {"empty", "", "no line starts with a description keyword"},
        {"junk", std::string(200000, 'x') + "\n" + std::string(1000, '\x01'),
         "no line starts with a description keyword"},
        {"a NUL after the fields", good + std::string(1, '\0') + "junk",
         "The picture's description holds a NUL byte"},
        {"a band list past the slots", good + "BAND 0 39 1 0 (0,9) CONCATENATE\n",
         "line 9: BAND range number \"9\""},
        // No temporary file is needed, so a temporary directory that is not there changes
        // nothing.
        {"a good one", good, ""},
    };
    const char* tmpdir = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned. The pointer
    // itself is kept only to tell an unset variable from an empty one when restoring.
    const std::string keep = tmpdir ? tmpdir : "";
    setenv("TMPDIR", (tmp.Path() / "not-there").c_str(), 1);
    // The checks in this loop are EXPECTs, so a failing row does not leave the test before TMPDIR
    // is restored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put("PIC.png", testing_support::PngWithText("Description", c.text));
        // The driver keeps the messages of earlier rows, so only those past this count belong to
        // the current one.
        const std::size_t before = driver.Messages().size();
        StartWith("C:\\ZELTO\\PIC.png");
        RunUntilDone();
        const Msgs all = Messages();
        const Msgs shown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(shown.size(), c.message.empty() ? 0u : 1u);
        for (const auto& [text, caption] : shown) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
            EXPECT_EQ(caption, "C:\\ZELTO\\PIC.png");
        }
        // SMALL.ZIM stays on disk once computed, so the good row must remain the last: a refused
        // row after it would find the file.
        EXPECT_EQ(Exists("SMALL.ZIM"), c.message.empty());
        EXPECT_FALSE(Exists("TEMP.ZIM"));
        win.reset();
    }
    if (tmpdir)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(CommandLineTest, FilesThatCannotBeUsedSayWhatTheMenuSays) {
    struct Case {
        const char* file;
        Msgs messages;
    };
    const Case cases[] = {
        {"C:\\ZELTO\\NONE.ZIM",
         {{"Can't Open\nC:\\ZELTO\\NONE.ZIM: No such file or directory", "Error"}}},
        {"C:\\ZELTO\\NONE.CLR", {{"Unable to open color file", "C:\\ZELTO\\NONE.CLR"}}},
        // The menu offers only files that are there; a missing one is named.
        {"C:\\ZELTO\\NONE.DSC",
         {{"Opening C:\\ZELTO\\NONE.DSC returned a 0x2.", "File Open Error"}}},
        {"C:\\ZELTO\\PLAIN.png",
         {{"The picture carries no Zelto description to compute", "C:\\ZELTO\\PLAIN.png"}}},
    };
    PutMain();
    // A picture saved by Qt without any text is a valid PNG that has no description to compute.
    QImage plain(3, 3, QImage::Format_RGB32);
    plain.fill(Qt::blue);
    ASSERT_TRUE(plain.save(QString::fromStdString(OnZelto("PLAIN.png").string()), "PNG"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::size_t before = driver.Messages().size();
        StartWith(c.file);
        // The last messages: a missing colour table first shows the loader's own message, as
        // Open Color does.
        const Msgs all = Messages();
        // Keeps the iterator arithmetic below within the list, and shows that the expected
        // messages are new in this round and not left from an earlier row.
        ASSERT_GE(all.size(), before + c.messages.size());
        EXPECT_EQ(Msgs(all.end() - static_cast<std::ptrdiff_t>(c.messages.size()), all.end()),
                  c.messages);
        win.reset();
    }
}

// Starts in another directory without a file; start-up itself must move to C:\ZELTO, because the
// export goes to the current directory.
TEST_F(CommandLineTest, ExportsGoToTheImageDirectoryWhereverTheProgramStarted) {
    PutMain();
    std::filesystem::create_directories(tmp.OnC("ELSEWHERE"));
    ASSERT_TRUE(platform::SetCurrentDirectory("C:\\ELSEWHERE"));
    Start();
    StartUp();
    EXPECT_EQ(platform::CurrentDirectory(), "C:\\ZELTO");
    driver.ChooseMenu(*win, IDM_WRITEPNG);
    EXPECT_TRUE(Exists("MAIN.png"));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.OnC("ELSEWHERE")));
}

TEST_F(CommandLineTest, WritePngHasTheBmpsPixelsOnEitherDisplay) {
    for (const auto kind : {platform::DisplayKind::palette, platform::DisplayKind::direct}) {
        const bool palette = kind == platform::DisplayKind::palette;
        SCOPED_TRACE(palette ? "palette" : "direct");
        // Set before Start, so that the window is created on this kind of display.
        platform::SetDisplayKind(kind);
        // A width of 33 is no multiple of 4, so the BMP's rows carry padding: 33 bytes become 36
        // at 8 bits a pixel. A mistake in the row stride would show up as differing pixels.
        Put("MAIN.ZIM", MainImage(33, 21));
        Put("MAIN.CLR", ColorFile());
        Start();
        StartUp();
        driver.ProcessEvents();
        driver.ChooseMenu(*win, IDM_WRITEBMP);
        driver.ChooseMenu(*win, IDM_WRITEPNG);
        const QImage bmp = Load("MAIN.bmp", "BMP");
        const QImage png = Load("MAIN.png", "PNG");
        // The loop below uses the BMP's bounds to index both pictures, so a difference in size has
        // to end the test here.
        ASSERT_EQ(png.size(), bmp.size());
        EXPECT_EQ(png.format() == QImage::Format_Indexed8, palette);
        // The palette display's colours, or none on the direct one.
        EXPECT_EQ(png.colorTable(), bmp.colorTable());
        for (int y = 0; y < bmp.height(); ++y) {
            // pixel() returns the colour, looked up in the table for an indexed picture, so this
            // compares what is seen and not the stored indices.
            for (int x = 0; x < bmp.width(); ++x)
                ASSERT_EQ(png.pixel(x, y), bmp.pixel(x, y)) << x << "," << y;
        }
        const std::optional<std::string> text = ReadPngDescription("C:\\ZELTO\\MAIN.png");
        ASSERT_TRUE(text);
        // The newline in the search string pins the whole name: IMAGEDESC MAIN2 would not match.
        EXPECT_NE(text->find("IMAGEDESC MAIN\n"), std::string::npos) << *text;
        EXPECT_TRUE(driver.Messages().empty());
        win.reset();
    }
}

}  // namespace
