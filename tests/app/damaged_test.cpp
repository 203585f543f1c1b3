// Damaged and foreign files opened through the window: each gives one of the program's messages
// or the designed behaviour, never a crash, a hang or a file written outside the image directory.
#include <fstream>

#include "app/app_fixture.h"
#include "compute/job_fixture.h"

using namespace app_testing;
using Msgs = std::vector<std::pair<std::string, std::string>>;

namespace {

// Works on its own copy, so the buffer passed in stays whole for the next case. An n beyond the
// size leaves the data as it is: resize is held to the smaller of the two and does not pad with
// zeros.
std::vector<unsigned char> Cut(std::vector<unsigned char> b, std::size_t n) {
    b.resize(std::min(b.size(), n));
    return b;
}

// Every file below the test's temporary directory, to see that nothing was written elsewhere.
std::set<std::string> FilesUnder(const std::filesystem::path& root) {
    // Names are kept relative to root and in a set, so two snapshots taken at different times
    // compare with == whatever order the directory is walked in.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_regular_file())
            names.insert(std::filesystem::relative(e.path(), root).string());
    }
    return names;
}

}  // namespace

// Each case starts a fresh window, opens X.ZIM through the file dialog and compares both the new
// messages and whether an image is open. Damage to the image header stops the opening; damage to
// the colours costs at most the colours.
TEST_F(AppTest, DamagedImagesAndColourFiles) {
    auto gradient = [](unsigned r, unsigned c) { return static_cast<std::uint16_t>(r * 3 + c); };
    const auto good = ImageFile(40, 30, 100, gradient, 30, "GOOD");
    auto colours = ColorFile();
    auto longRange = colours;
    // 65535 has the bits of -1 in a signed 16-bit number, which is how it comes to count as a
    // length of 0 or less in the case below.
    platform::PutU16(&longRange[2 + 2], 65535);  // range 0 of length 65535
    auto band99 = colours;
    platform::PutU16(&band99[0x96 + 8], 99);  // band 0 names range 99

    const Msgs damagedColours{
        {"C:\\ZELTO\\X.CLR is damaged and was not loaded. The colors stay as they were.",
         "Damaged Color File"}};
    struct Case {
        const char* what;
        // The cut at 160 + 40 * 2 * 11 + 7 = 1047 bytes keeps the 160-byte header, eleven whole
        // rows of 80 bytes and 7 bytes of the twelfth, so the file ends inside a row and even
        // inside a 2-byte count.
        std::vector<unsigned char> image;
        std::vector<unsigned char> colour;  // empty: none
        // The exact list expected, text before caption. An empty list means that opening must add
        // no message at all.
        Msgs messages;
        bool opens;
    } cases[] = {
        {"image shorter than its header",
         Cut(good, 100),
         colours,
         {{"Can't Open\nC:\\ZELTO\\X.ZIM: it is shorter than an image's header (100 of 160 bytes)",
           "Error"}},
         false},
        {"header declaring width 65536",
         ImageFile(65536, 2, 100, gradient, 0),
         colours,
         {{"Can't Open\nC:\\ZELTO\\X.ZIM: its header gives a width of 65536, above 65535",
           "Error"}},
         false},
        {"rows cut mid-block", Cut(good, 160 + 40 * 2 * 11 + 7), colours, {}, true},
        {"counts above the limit",
         ImageFile(
             40, 30, 100, [](unsigned, unsigned) { return 60000; }, 30),
         colours,
         {},
         true},
        // The image opens in the colours shown before; the damaged file is not taken.
        {"colour file of 10 bytes", good, Cut(colours, 10), damagedColours, true},
        // An empty range (length 0 or less), as the old program may have saved it, is purged.
        {"range length 65535", good, longRange, {}, true},
        {"band list naming range 99", good, band99, damagedColours, true},
        {"binary junk as colours", good, std::vector<unsigned char>(256, 0xFF), damagedColours,
         true},
    };
    // Taken before the first Put, so whatever the cases add has to be gone or accounted for at the
    // end.
    const auto before = FilesUnder(tmp.Path());
    for (const auto& c : cases) {
        Put("X.ZIM", c.image);
        if (!c.colour.empty())
            Put("X.CLR", c.colour);
        Start();
        StartUp();
        // Messages from start-up are counted here and skipped below, so got holds just what
        // opening the image adds.
        const std::size_t shown = driver.Messages().size();
        // The answer is queued first because the menu command runs the dialog before it returns.
        driver.AnswerFileDialog({true, "C:\\ZELTO", {"X.ZIM"}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_OPENIMAGE)) << c.what;
        driver.ProcessEvents();  // paints it
        Msgs got;
        for (std::size_t i = shown; i < driver.Messages().size(); ++i) {
            got.emplace_back(driver.Messages()[i].text, driver.Messages()[i].caption);
        }
        EXPECT_EQ(got, c.messages) << c.what;
        EXPECT_EQ(win->DisplayedImage().IsOpen() != 0, c.opens) << c.what;
        win.reset();
        // Without this a case with no colour file would find the one left by the case before, and
        // the final comparison would see an extra file.
        std::filesystem::remove(OnZelto("X.CLR"));
    }
    auto after = FilesUnder(tmp.Path());
    // C:\ZELTO lies at data/zelto/c/ZELTO under the temporary directory. X.ZIM is overwritten by
    // each case and left by the last, so it is the one difference allowed.
    after.erase("data/zelto/c/ZELTO/X.ZIM");
    EXPECT_EQ(after, before);
}

TEST_F(AppTest, DamagedContextsAreLeftInPlace) {
    // With MAIN and its colours present, start-up has no missing image to report, and the last
    // message is the one about the context.
    Put("MAIN.ZIM", ImageFile(
                        16, 16, 50, [](unsigned, unsigned) { return 1; }, 16, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    // A real context, then damaged copies of it.
    {
        // The host and the computation refer to each other, so the pointer back is set once both
        // exist and before Start.
        FakeHost h;
        CComputation c(h);
        h.comp = &c;
        ASSERT_EQ(c.Start(MakeJob(10, 20, 300, "TOWER"), "C:\\ZELTO\\TOWER.ZIM"), 1);
        // Going pixel by pixel stops the job as it enters row 9, still unfinished, so EndJob has a
        // context to write.
        while (c.Job().row != 9)
            c.ComputeNextPixel();
        ASSERT_TRUE(c.EndJob().contextWritten);
    }
    const auto ctx = ReadBytes(OnZelto("TOWER.CTX"));
    auto otherDir = ctx;
    // The text ..\..\OUT is 9 characters and fits the 12-byte field at offset 246, so the rest of
    // the context stays as computed and the name alone must cause the refusal.
    ImageHeader::SetField(reinterpret_cast<char*>(&otherDir[98 + 148]), 12, "..\\..\\OUT");
    struct Case {
        const char* what;
        // The junk has 20738 bytes, the size of a whole context, so its length does not give it
        // away and its contents have to be checked.
        std::vector<unsigned char> context;
    } cases[] = {
        {"cut short", Cut(ctx, 1000)},
        {"naming another directory", otherDir},
        {"binary junk", std::vector<unsigned char>(20738, 0xA5)},
    };
    for (const auto& c : cases) {
        Put("TOWER.CTX", c.context);
        Start();
        StartUp();
        EXPECT_EQ(win->Job().active, 0) << c.what;
        EXPECT_TRUE(Messages().back().first.starts_with("Cannot resume context: ")) << c.what;
        EXPECT_EQ(Messages().back().second, "C:\\ZELTO\\TOWER.CTX") << c.what;
        // Compared byte for byte: a refused context is neither deleted nor rewritten.
        EXPECT_EQ(ReadBytes(OnZelto("TOWER.CTX")), c.context) << c.what;
        win.reset();
    }
    // From data/zelto/c/ZELTO two steps up lead to data/zelto; the directory above that is checked
    // as well.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "data" / "OUT.ZIM"));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "data" / "zelto" / "OUT.ZIM"));
}

TEST_F(AppTest, JunkSettingsStillStart) {
    {
        std::ofstream ini(tmp.Path() / "config" / "zelto" / "zelto.ini", std::ios::binary);
        ini << "\x01\x02\xFF[Zelto\nimagedrv=C:\x00\x07\n" << std::string(10000, 'Z') << "\n";
        // A well-formed section follows the junk, so the reader has to get past the junk to find
        // imagedirs, which is itself far too long.
        ini << "[Zelto]\nimagedirs=" << std::string(10000, 'Q') << "\n[Compute]\nthreads=junk\n";
    }
    // The 10000 characters are clipped to 255.
    EXPECT_EQ(ReadImageSettings().dir, std::string(255, 'Q'));
    Start();
    StartUp();
    EXPECT_TRUE(Messages().back().first.starts_with("Cannot open MAIN.ZIM\nC:QQQQ"))
        << Messages().back().first;
    // At 255 characters the directory still fits the usual Linux limit for one name, so the error
    // is a missing file and not a name that is too long.
    EXPECT_TRUE(Messages().back().first.ends_with("\\MAIN.ZIM: No such file or directory"))
        << Messages().back().first;
    EXPECT_EQ(Messages().back().second, "Error");
}

TEST_F(AppTest, HostileDescriptionsThroughComputeDescription) {
    Put("MAIN.ZIM", ImageFile(
                        32, 24, 50, [](unsigned, unsigned) { return 1; }, 24, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    std::vector<unsigned char> junk(5000);
    // As 37 is odd, each run of 256 bytes holds every byte value once, zero and line breaks
    // included, and the junk is the same on each run.
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<unsigned char>(i * 37 + 11);
    std::string many = "ITER 20\nWIDTH 8\nHEIGHT 8\nIMAGEDESC MANY\n";
    for (int i = 0; i < 300; ++i)
        many += "RANGE 0 1 HIS REDTOGREEN (1,2,3)-(4,5,6)\n";
    // IMAGEDESC stands on the second line, which is the line number the message must give.
    const std::string escape = "ITER 20\nIMAGEDESC ..\\..\\OUT\n";
    const std::string longLine = std::string(10000, 'x') + "\nITER 20\nIMAGEDESC LONG\n";
    Put("JUNK.DSC", junk);
    Put("MANY.DSC", {many.begin(), many.end()});
    Put("ESCAPE.DSC", {escape.begin(), escape.end()});
    Put("LONG.DSC", {longLine.begin(), longLine.end()});
    Start();
    StartUp();
    const auto before = FilesUnder(tmp.Path());
    // The two refused files come first. Their messages must still be the last two at the end, so a
    // message from MANY or LONG would fail the checks below.
    for (const char* name : {"JUNK.DSC", "ESCAPE.DSC", "MANY.DSC", "LONG.DSC"}) {
        driver.AnswerFileDialog({true, "C:\\ZELTO", {name}});
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_COMPUTEDESC)) << name;
        RunUntilDone();
    }
    // Junk has no description line and is refused; so is the escaping name, named with its
    // line; the others are clipped and computed in the image directory.
    const Msgs all = Messages();
    // Guards the index all.size() - 2, which would wrap round to a huge number with fewer than two
    // messages.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].first.rfind("no line starts with a description keyword", 0), 0u)
        << all[all.size() - 2].first;
    EXPECT_EQ(all[all.size() - 2].second, "C:\\ZELTO\\JUNK.DSC");
    EXPECT_EQ(all.back(), (std::pair<std::string, std::string>{
                              "line 2: IMAGEDESC must be 1 to 11 letters, digits, _ or -",
                              "C:\\ZELTO\\ESCAPE.DSC"}))
        << "the escaping name";
    EXPECT_FALSE(std::filesystem::exists(OnZelto("TEMP.ZIM")));
    // Every file written lies in the image directory.
    std::vector<std::string> outside;
    for (const auto& f : FilesUnder(tmp.Path())) {
        // A file counts as outside when it is new since start-up and its path does not begin with
        // the image directory.
        if (!before.count(f) && f.rfind("data/zelto/c/ZELTO/", 0) != 0)
            outside.push_back(f);
    }
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside) << " written outside";
    EXPECT_TRUE(std::filesystem::exists(OnZelto("MANY.ZIM")));
    EXPECT_TRUE(std::filesystem::exists(OnZelto("LONG.ZIM")));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "data" / "OUT.ZIM"));
    EXPECT_FALSE(win->IsDestroyed());
}
