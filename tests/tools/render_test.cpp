// zelto-render as a user runs it: the built binary on description files in a temporary image
// directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compute/job.h"
#include "interchange/png.h"
#include "platform/bytes.h"
#include "support/example_description.h"
#include "support/png_chunks.h"
#include "support/small_fs.h"
#include "support/temp_dir.h"
#include "tools/child_process.h"
#include "tools/render.h"
#include "tools/render_fixture.h"

using testing_support::Child;
using testing_support::PausedAt;
using testing_support::ReadBytes;
using testing_support::Render;
using testing_support::RunResult;
namespace fs = std::filesystem;

namespace {

using testing_support::kExampleDescription;
// The tests below count on what this text describes: an image named MAIN, 640 pixels wide and 480
// rows high. The pause rows, file sizes and "of 480" messages follow from that, so changing the
// description means changing them too.
const char* const kExample = kExampleDescription;

// googletest builds a new fixture object for each TEST_F, so a test starts with its own empty work
// directory and names such as "img" can recur between tests.
struct RenderTest : testing_support::RenderFixture {
    // The result is a set so that the unspecified order of directory iteration does not matter and
    // a test can compare it with the exact files it expects. Subdirectories are listed by name but
    // not entered, and a directory that does not exist makes the iterator throw.
    static std::set<std::string> Files(const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
};

ImageHeader HeaderOf(const std::vector<unsigned char>& image) {
    // A fatal ASSERT_GE cannot stand here because it returns without a value, which only a void
    // function allows. Callers therefore pass the bytes of an image that a run has completed.
    EXPECT_GE(image.size(), ImageHeader::kSize);
    return ImageHeader::FromBytes(image.data());
}

}  // namespace

// Parsing is tested by calling ParseRenderArgs directly, without starting the binary, so a case
// costs nothing and nothing is read from disk. That is why file names such as "a" need not exist.
TEST(RenderArgs, Forms) {
    struct Case {
        std::vector<std::string> args;
        ParsedArgs::Action action;
        const char* error;  // part of the message, for usage errors
    };
    using A = ParsedArgs::Action;
    // An option that needs a value takes the next argument whatever it is: in "--verify a" the "a"
    // is the value, not a file. After a lone "--" everything is a file name. The large numbers are
    // chosen for what a cut to 32 bits would make of them: 4294967297 would become 1, a valid
    // thread count, and 4294967296 would become 0, a valid checkpoint.
    const Case cases[] = {
        {{"a.dsc"}, A::kRun, ""},
        {{"--resume"}, A::kRun, ""},
        {{"--image-dir", "/x", "--bmp", "--bmp24", "--quiet", "a", "b"}, A::kRun, ""},
        {{"--image-dir=/x", "--", "--bmp"}, A::kRun, ""},
        {{"a.dsc", "--help"}, A::kHelp, ""},
        {{"--version"}, A::kVersion, ""},
        {{}, A::kUsageError, "no description file"},
        {{"--bmp"}, A::kUsageError, "no description file"},
        {{"--image-dir"}, A::kUsageError, "--image-dir needs a directory"},
        {{"--bmp=1", "a"}, A::kUsageError, "takes no value"},
        {{"--threds", "a"}, A::kUsageError, "unknown option --threds"},
        {{"--test-pause-at-row", "3", "a"}, A::kUsageError, "unknown option --test-pause-at-row"},
        {{"--png", "--png24", "--checkpoint", "0", "--threads=256", "a"}, A::kRun, ""},
        // Numbers are digits only, in range, never read through a wrap-around.
        {{"--checkpoint", "-5", "a"}, A::kUsageError, "--checkpoint needs a whole number"},
        {{"--checkpoint", "4294967296", "a"}, A::kUsageError, "--checkpoint needs a whole number"},
        {{"--checkpoint=1x", "a"}, A::kUsageError, "--checkpoint needs a whole number"},
        {{"--checkpoint", " 7", "a"}, A::kUsageError, "--checkpoint needs a whole number"},
        {{"--threads", "-1", "a"}, A::kUsageError, "--threads needs a whole number from 1 to 256"},
        {{"--threads", "4294967297", "a"}, A::kUsageError, "from 1 to 256"},
        {{"--threads", "+4", "a"}, A::kUsageError, "from 1 to 256"},
        {{"--threads", "0", "a"}, A::kUsageError, "from 1 to 256"},
        {{"--threads", "257", "a"}, A::kUsageError, "from 1 to 256"},
        {{"--deep", "--verify=0", "a"}, A::kRun, ""},
        {{"--verify", "a"}, A::kUsageError, "--verify needs a number of pixels"},
        {{"--verify", "-3", "a"}, A::kUsageError, "--verify needs a number of pixels"},
        {{"--deep=1", "a"}, A::kUsageError, "takes no value"},
    };
    for (const Case& c : cases) {
        ParsedArgs p = ParseRenderArgs(c.args);
        EXPECT_EQ(p.action, c.action) << ::testing::PrintToString(c.args);
        // An empty expected text is found at position 0 of any string, so for rows with "" only
        // the action is really checked.
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
    // The same word appears on both sides of "--": the first sets bmp8, the second must land in
    // the file list. The order of the files is kept.
    ParsedArgs p = ParseRenderArgs({"--image-dir=/x", "--bmp", "--", "--bmp", "b"});
    EXPECT_EQ(p.options.imageDir, "/x");
    EXPECT_TRUE(p.options.bmp8);
    EXPECT_FALSE(p.options.bmp24);
    EXPECT_EQ(p.options.files, (std::vector<std::string>{"--bmp", "b"}));
    // 4294967295 is the largest 32-bit unsigned value. It must come through unchanged, while the
    // table above refuses the number one higher.
    p = ParseRenderArgs({"--checkpoint=4294967295", "--threads", "7", "--png", "a"});
    EXPECT_EQ(p.options.checkpoint, 4294967295u);
    EXPECT_EQ(p.options.threads, 7u);
    EXPECT_TRUE(p.options.png8);
    EXPECT_FALSE(p.options.png24);
}

// The expected sizes follow from 16 by 8 pixels. With 24 bits a row takes 16 * 3 = 48 bytes, with
// 8 bits 16 bytes; both are multiples of four, so BMP's row padding adds nothing. The 24-bit file
// is thus 54 + 384 = 438 bytes, the 8-bit one 998 + 128 = 1126. A width that is no multiple of
// four would need the padding counted in.
TEST_F(RenderTest, PicturesBesideTheImage) {
    const std::string dsc = Dsc("small.dsc",
                                "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nWIDTH 16\nHEIGHT 8\n"
                                "RANGE 0 30 HIS REDTOGREEN (255,0,0)-(0,0,255)\nIMAGEDESC SMALL\n");
    // Either format alone gets the plain name SMALL.bmp. Only when both are asked for does the
    // 24-bit one move to SMALL-24.bmp, so that neither overwrites the other.
    struct Case {
        std::vector<std::string> options;
        std::map<std::string, std::size_t> pictures;  // name and size
    } cases[] = {
        {{"--bmp"}, {{"SMALL.bmp", 998u + 16 * 8}}},
        {{"--bmp24"}, {{"SMALL.bmp", 54u + 48 * 8}}},
        {{"--bmp", "--bmp24"}, {{"SMALL.bmp", 998u + 16 * 8}, {"SMALL-24.bmp", 54u + 48 * 8}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A directory of its own for each case keeps one run's image and pictures out of the next
        // one's listing.
        const fs::path img = Dir("img" + std::to_string(n++));
        std::vector<std::string> args{"--quiet", "--image-dir", img.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dsc);
        RunResult r = Render(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::set<std::string> expected{"SMALL.ZIM", "SMALL.CLR"};
        for (const auto& [name, size] : c.pictures) {
            expected.insert(name);
            EXPECT_EQ(fs::file_size(img / name), size) << name;
        }
        // Comparing whole sets also catches files too many, such as a temporary file left behind
        // or a picture nobody asked for.
        EXPECT_EQ(Files(img), expected);
    }
}

TEST_F(RenderTest, InterruptedThenResumedGivesTheSameImage) {
    const fs::path ref = Dir("ref");
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("example.dsc", kExample);
    // The uninterrupted run goes to a separate directory, so it shares no state with the
    // interrupted one and can serve as the reference at the end.
    ASSERT_EQ(Render({"--quiet", "--image-dir", ref.string(), dsc}).exitCode, 0);

    Child child = PausedAt(240, {"--image-dir", img.string(), dsc});
    // The signal may be sent only once the child has reported its pause. Sent earlier, it would
    // hit an unknown row and the checks for row 240 below would depend on timing.
    ASSERT_TRUE(child.ReadUntil("paused at row 240"));
    child.Signal(SIGINT);
    RunResult stopped = child.Wait();
    // 130 is the shell's convention for SIGINT, 128 + 2. The child returns it by exiting on its
    // own; a process killed by a signal is reported by Wait as -1, as the SIGKILL test below
    // shows.
    ASSERT_EQ(stopped.exitCode, 130) << stopped.err;
    EXPECT_NE(stopped.err.find("stopped at row 240 of 480"), std::string::npos) << stopped.err;
    const auto ctx = ReadBytes(img / "MAIN.CTX");
    // This is fatal on purpose: FromBytes on the next line reads from a bare pointer and knows
    // nothing of the buffer's length.
    ASSERT_EQ(ctx.size(), 20738u);
    EXPECT_EQ(ComputeJob::FromBytes(ctx.data()).row, 240);
    // The unfinished image holds the header and the finished rows only: 160 + 240 * 640 * 2 =
    // 307360 bytes, with two bytes for each pixel.
    EXPECT_EQ(ReadBytes(img / "MAIN.ZIM").size(), 160u + 240 * 640 * 2);

    // No description file is given here. The job comes from what the stopped run left in the image
    // directory, so that directory must be the same one.
    RunResult resumed = Render({"--image-dir", img.string(), "--resume"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("resuming at row 240"), std::string::npos) << resumed.err;
    EXPECT_FALSE(fs::exists(img / "MAIN.CTX"));
    // Equal bytes over the whole file show that the seam at row 240 neither repeats nor skips a
    // row and that the header ends up the same. The removed MAIN.CTX above shows that nothing is
    // left to resume.
    EXPECT_TRUE(ReadBytes(img / "MAIN.ZIM") == ReadBytes(ref / "MAIN.ZIM"));
}

TEST_F(RenderTest, SigtermStopsAsWell) {
    const fs::path img = Dir("img");
    Child child =
        PausedAt(3, {"--quiet", "--image-dir", img.string(), Dsc("example.dsc", kExample)});
    ASSERT_TRUE(child.ReadUntil("paused at row 3"));
    child.Signal(SIGTERM);
    // SIGTERM gives 130 as well, not the 143 that 128 + 15 would make. The code means "stopped,
    // can be resumed" whichever of the two signals came.
    EXPECT_EQ(child.Wait().exitCode, 130);
    EXPECT_TRUE(fs::exists(img / "MAIN.CTX"));
}

TEST_F(RenderTest, MissingFieldsComeFromMainOrAreRefused) {
    const fs::path img = Dir("img");
    const std::string partial = Dsc("partial.dsc", "ITER 100\nIMAGEDESC small\n");
    // The image directory is still empty, so there is no MAIN to take the absent fields from. The
    // message lists them in one go, and ITER, which the file does give, is not among them.
    RunResult refused = Render({"--image-dir", img.string(), partial});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("partial.dsc: missing ULX, ULY, LRX, LRY, WIDTH, HEIGHT"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(Files(img).empty());

    // In one run: the example makes MAIN, which then gives the second file what it lacks.
    RunResult both =
        Render({"--quiet", "--image-dir", img.string(), Dsc("ex.dsc", kExample), partial});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    const ImageHeader main = HeaderOf(ReadBytes(img / "MAIN.ZIM"));
    const ImageHeader small = HeaderOf(ReadBytes(img / "SMALL.ZIM"));
    // The description says "small" in lower case; the name in the header and the file names are in
    // capitals. The limit comes from the description's own ITER 100, the size from MAIN.
    EXPECT_EQ(small.Name(), "SMALL");
    EXPECT_EQ(small.limit, 100);
    EXPECT_EQ(small.Width(), 640u);
    EXPECT_EQ(small.Height(), 480u);
    // MAIN's bounds were fitted already, so fitting them again for the same size keeps them.
    EXPECT_EQ(ImageHeader::FieldText(small.minXText, 32),
              ImageHeader::FieldText(main.minXText, 32));
    EXPECT_EQ(ImageHeader::FieldText(small.maxYText, 32),
              ImageHeader::FieldText(main.maxYText, 32));
    // A colour file is written although the partial description has no RANGE or BAND line.
    EXPECT_TRUE(fs::exists(img / "SMALL.CLR"));
}

TEST_F(RenderTest, HostileDescriptions) {
    const std::string small = "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nWIDTH 16\nHEIGHT 8\n";
    std::string ranges;
    // Of these 300 lines the run must keep 8 and report the other 292 as ignored. The first number
    // in the colour file, read at the end of the test, confirms the 8.
    for (int i = 0; i < 300; ++i)
        ranges += "RANGE " + std::to_string(i) + " 30 RGB REDTOGREEN (1,2,3)-(4,5,6)\n";
    std::string garbage;
    // A fixed seed makes the garbage the same on each run, so a failure can be repeated. The
    // multiplication wraps modulo 2^32, which is well defined for unsigned numbers, and the top
    // byte of each step is used.
    std::uint32_t x = 99;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1664525u + 1013904223u;
        garbage += static_cast<char>(x >> 24);
    }
    struct Case {
        const char* what;
        std::string text;
        int exitCode;
        const char* err;                // part of stderr
        std::set<std::string> written;  // files in the image directory afterwards
    };
    // A row's position is part of the test. The number counted from 0 names its files, so
    // "case9.dsc" and "case10.dsc" in the messages and "img3" after the loop each belong to a
    // particular row. Add new rows at the end, or renumber these. Where a case repeats a field
    // that the common lines already set, such as WIDTH, the later line is the one judged.
    const Case cases[] = {
        {"climbing name", small + "IMAGEDESC ..\\..\\X\n", 1, "not a plain base name", {}},
        {"slash name", small + "IMAGEDESC ../../X\n", 1, "not a plain base name", {}},
        {"name with a dot", small + "IMAGEDESC MAIN.ZIM\n", 1, "not a plain base name", {}},
        {"300 ranges",
         small + ranges + "IMAGEDESC MANY\n",
         0,
         "ignored 292 RANGE",
         {"MANY.ZIM", "MANY.CLR"}},
        {"10,000-character name",
         small + "IMAGEDESC " + std::string(10000, 'N') + "\n",
         1,
         "not a plain base name",
         {}},
        {"10,000-character line",
         std::string(10000, 'x') + "\n" + small + "IMAGEDESC LONG\n",
         0,
         "",
         {"LONG.ZIM", "LONG.CLR"}},
        {"binary garbage", garbage, 1, "this is no description file", {}},
        {"width too large",
         small + "WIDTH 65536\nIMAGEDESC WIDE\n",
         1,
         "WIDTH must be a whole number from 1 to 65535",
         {}},
        {"coordinate no number", small + "ULX abc\n", 1, "ULX must be a number", {}},
        // What the colour table cannot hold, or a name or region nothing can be computed from,
        // is refused with its line before anything is written.
        {"name with a blank",
         small + "IMAGEDESC my image\n",
         1,
         "case9.dsc: line 8: IMAGEDESC name \"my image\" holds a blank",
         {}},
        {"band list past the range slots",
         small + "RANGE 0 30 RGB REDTOGREEN (1,2,3)-(4,5,6)\nBAND 0 49 1 0 (0,9) CONCATENATE\n",
         1,
         "case10.dsc: line 9: BAND range number \"9\" is not one of the range slots 0 to 7",
         {}},
        {"band list of wrapped numbers",
         small + "BAND 0 49 1 0 (99,65535,-1) CONCATENATE\n",
         1,
         "line 8: BAND range number \"99\"",
         {}},
        {"negative range length",
         small + "RANGE 0 -5 RGB REDTOGREEN (1,2,3)-(4,5,6)\n",
         1,
         "line 8: RANGE length \"-5\" is not a whole number from 0 to 32767",
         {}},
        {"range length past 32767",
         small + "RANGE 0 40000 RGB REDTOGREEN (1,2,3)-(4,5,6)\n",
         1,
         "line 8: RANGE length \"40000\"",
         {}},
        {"inverted region",
         "ULX 1\nULY 1\nLRX -2\nLRY -1\nITER 50\nWIDTH 16\nHEIGHT 8\n",
         1,
         "line 3: ULX 1 is not left of LRX -2: the region has no width",
         {}},
        {"region without height",
         "ULX -2\nULY 0.5\nLRX 1\nLRY 0.5\nITER 50\nWIDTH 16\nHEIGHT 8\n",
         1,
         "line 4: LRY 0.5 is not below ULY 0.5: the region has no height",
         {}},
        {"notes", "Shopping: eggs, ULX cable\n", 1, "this is no description file", {}},
        {"empty file", "", 1, "this is no description file", {}},
        // Plain meanings read as meant.
        {"byte order mark, tabs and CR line ends",
         "\xEF\xBB\xBFULX\t-2\rULY\t1\rLRX 1\rLRY\t-1\rITER 50\rWIDTH\t16\rHEIGHT 8\r"
         "IMAGEDESC\tCR\r",
         0,
         "",
         {"CR.ZIM", "CR.CLR"}},
        {"byte order mark and CRLF",
         "\xEF\xBB\xBF" + small + "IMAGEDESC CRLF\r\n",
         0,
         "",
         {"CRLF.ZIM", "CRLF.CLR"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path img = Dir("img" + std::to_string(n));
        // The counter goes up here, after the directory above has used it, so directory and
        // description share a number.
        const std::string dsc = Dsc("case" + std::to_string(n++) + ".dsc", c.text);
        RunResult r = Render({"--image-dir", img.string(), dsc});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // For a refused description the expected set is empty, so not even a temporary or
        // half-written file may remain.
        EXPECT_EQ(Files(img), c.written);
    }
    // Nothing outside the image directories: the work directory holds them and the descriptions.
    for (const auto& e : fs::recursive_directory_iterator(tmp.Path())) {
        if (!e.is_regular_file())
            continue;
        const fs::path rel = fs::relative(e.path(), work);
        // A relative path that begins with ".." lies beside the work directory, not in it. The
        // test for an empty path comes first because an empty path has no first element to look
        // at.
        EXPECT_FALSE(rel.empty() || *rel.begin() == "..") << e.path();
    }
    const auto clr = ReadBytes(work / "img3" / "MANY.CLR");
    // The size must hold before the bytes are indexed, hence the fatal check.
    ASSERT_EQ(clr.size(), 256u);
    EXPECT_EQ(platform::GetU16(&clr[0]), 8);
}

TEST_F(RenderTest, FailuresDoNotStopTheOthers) {
    const fs::path img = Dir("img");
    const std::string small =
        "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nWIDTH 16\nHEIGHT 8\nIMAGEDESC ONE\n";
    // The unreadable file comes first on purpose: the exit code must still tell of the failure
    // while the second description is carried out in full.
    RunResult r = Render({"--quiet", "--image-dir", img.string(), (work / "none.dsc").string(),
                          Dsc("one.dsc", small)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("none.dsc: cannot read the description file"), std::string::npos);
    EXPECT_EQ(Files(img), (std::set<std::string>{"ONE.ZIM", "ONE.CLR"}));

    EXPECT_EQ(Render({"--image-dir", (work / "nowhere").string(), "one.dsc"}).exitCode, 1);
    // Exit code 2 is for a command line that cannot be understood, 1 for one that was understood
    // but failed.
    EXPECT_EQ(Render({"--frobnicate", "one.dsc"}).exitCode, 2);
    // The directory holds a finished image and no interrupted one. Having nothing to resume counts
    // as success.
    EXPECT_EQ(Render({"--image-dir", img.string(), "--resume"}).exitCode, 0);
}

TEST_F(RenderTest, ProblemsSayWhatIsWrong) {
    const fs::path img = Dir("img");
    const std::string small = "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nWIDTH 16\nHEIGHT 8\n";
    const std::string colours =
        "RANGE 0 50 RGB REDTOGREEN (0,0,0)-(255,0,0)\nBAND 0 255 1 0 (0) "
        "CONCATENATE\n";
    struct Case {
        const char* what;
        // A case gives either a path or a text. The first two name something that cannot be read
        // as a file; the others have their text written to a new file.
        std::string path;  // the description given; "" for a file with the text
        std::string text;
        int exitCode;
        std::vector<std::string> err;  // in this order on stderr
    };
    // The long values are built to lie just past a limit or well beyond it: "-2." with 8190 zeros
    // has 8193 characters, one more than the 8192 allowed, and "0x1." with 40 zeros and "p-3" has
    // 47, more than 31. In the "file order" case HEIGHT stands before LRY and ITER, so messages in
    // a fixed field order would fail it.
    const Case cases[] = {
        {"missing file", (work / "none.dsc").string(), "", 1, {"No such file or directory"}},
        {"a directory", img.string(), "", 1, {"Is a directory"}},
        {"not a number",
         "",
         small + colours + "LRY nan\nIMAGEDESC NAN\n",
         1,
         {"LRY must be a finite number, not nan"}},
        {"too long",
         "",
         small + colours + "ULX -2." + std::string(8190, '0') + "\nIMAGEDESC L\n",
         1,
         {"ULX must be at most 8192 characters long, not 8193"}},
        // Past the header's 31 characters only plain decimals are read, in full.
        {"long, not decimal",
         "",
         small + colours + "LRX 0x1." + std::string(40, '0') + "p-3\nIMAGEDESC HEX\n",
         1,
         {"LRX must be a decimal number when it is longer than 31 characters"}},
        // Every bad field, in the order of the file's lines.
        {"file order",
         "",
         colours + "HEIGHT 0\nLRY inf\nULX 1\nULY 1\nLRX 2\nITER 0\n"
                   "WIDTH 9\nIMAGEDESC ORD\n",
         1,
         {"HEIGHT must be", "LRY must be a finite number, not inf", "ITER must be"}},
        {"no colour lines",
         "",
         small + "IMAGEDESC BLACK\n",
         0,
         {"warning", "has no RANGE lines", "black"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dsc =
            c.path.empty() ? Dsc("case" + std::to_string(n++) + ".dsc", c.text) : c.path;
        const RunResult r = Render({"--image-dir", img.string(), dsc});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        std::size_t at = 0;
        for (const std::string& part : c.err) {
            // Each search starts where the last part was found, which is what enforces the order.
            // A missing part must end the test at once, because npos would be a useless start for
            // the next search.
            at = r.err.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << " in " << r.err;
        }
    }

    // The blank in the directory's name shows why the suggested command puts the path in single
    // quotes: pasted into a shell, it must still be one argument.
    const RunResult nodir = Render({"--image-dir", (work / "no dir").string(), "a.dsc"});
    EXPECT_EQ(nodir.exitCode, 1);
    EXPECT_NE(nodir.err.find("does not exist; create it with mkdir -p '" +
                             (work / "no dir").string() + "'"),
              std::string::npos)
        << nodir.err;
}

TEST_F(RenderTest, AReadOnlyFileSystemIsNamed) {
    // Without root the mount would fail for reasons that have nothing to do with zelto-render, so
    // the test is skipped instead of failing.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a read-only file system needs root";
    testing_support::SmallFileSystem ro;
    ZELTO_MOUNT_SMALL_FS(ro, work, 64, true);
    const RunResult r =
        Render({"--image-dir", ro.Path().string(), Dsc("one.dsc", std::string(kExample))});
    EXPECT_EQ(r.exitCode, 1);
    // This is the system's own text for EROFS; the user must see the cause and not merely that
    // writing failed.
    EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
}

TEST_F(RenderTest, AFreshAccountGetsTheImageDirectoryAndPngsCarryTheirDescription) {
    // No image directory yet (drive C: is empty): zelto-render sets it up as the window does.
    const fs::path images = tmp.OnC("ZELTO");
    // If the directory were there already, the listing below would not show that the run itself
    // had created it.
    ASSERT_FALSE(fs::exists(images));
    const std::string dsc = Dsc("one.dsc",
                                "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 40\nWIDTH 9\n"
                                "HEIGHT 5\nIMAGEDESC ONE\n");
    // There is no --image-dir here, so the run must fall back on its default directory, C:\ZELTO.
    const RunResult r = Render({"--quiet", "--png", "--png24", dsc});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Files(images),
              (std::set<std::string>{"MAIN.ZIM", "MAIN.CLR", "DEFAULT.CLR", "ONE.ZIM", "ONE.CLR",
                                     "ONE.png", "ONE-24.png"}));
    for (const char* png : {"C:\\ZELTO\\ONE.png", "C:\\ZELTO\\ONE-24.png"}) {
        const std::optional<std::string> text = ReadPngDescription(png);
        ASSERT_TRUE(text) << png;
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the part. The file said "ULX -2" without a point, so the picture carries the
        // coordinates as the image holds them, not a copy of the typed lines.
        EXPECT_EQ(text->rfind("ULX -2.", 0), 0u) << *text;
        EXPECT_NE(text->find("\nIMAGEDESC ONE\n"), std::string::npos) << *text;
    }
}

TEST_F(RenderTest, APictureIsComputedFromItsDescriptionChunkOnly) {
    // A MAIN.ZIM of another region is there to fill in whatever the picture's lines would lack.
    const fs::path img = Dir("img");
    const std::string one = Dsc("one.dsc",
                                "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 40\nWIDTH 9\n"
                                "HEIGHT 5\nIMAGEDESC ONE\n");
    ASSERT_EQ(Render({"--quiet", "--png", "--image-dir", img.string(), one}).exitCode, 0);
    ASSERT_EQ(Render({"--quiet", "--image-dir", img.string(),
                      Dsc("main.dsc",
                          "ULX -0.75\nULY 0.13\nLRX -0.74\nLRY 0.12\nITER 60\n"
                          "WIDTH 16\nHEIGHT 8\nIMAGEDESC MAIN\n")})
                  .exitCode,
              0);
    // The reference bytes must be read before the image is removed below.
    const auto image = ReadBytes(img / "ONE.ZIM");
    fs::rename(img / "ONE.png", work / "one.png");
    // With the finished image still there, the next run could find it complete and compute
    // nothing.
    fs::remove(img / "ONE.ZIM");
    const RunResult again =
        Render({"--quiet", "--image-dir", img.string(), (work / "one.png").string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The picture's own region and size, not MAIN's: the same counts (the header's corner texts
    // are those the picture's rounded ones fit to).
    const auto computed = ReadBytes(img / "ONE.ZIM");
    // std::equal is given no end for its second range, so the lengths must agree first. A 9 by 5
    // image has 160 + 90 = 250 bytes, whereas MAIN's 16 by 8 would give 416, so taking over MAIN's
    // size would already show here.
    ASSERT_EQ(computed.size(), image.size());
    EXPECT_TRUE(std::equal(computed.begin() + 160, computed.end(), image.begin() + 160));

    const std::string good = "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 40\nWIDTH 9\nHEIGHT 5\n";
    // The first picture has a complete description, but under the keyword "Comment", which must
    // not count. In the second the NUL is added as a std::string of length 1, because a NUL inside
    // a plain literal would end the text there.
    const struct {
        const char* what;
        std::vector<unsigned char> png;
        const char* message;
    } refused[] = {
        {"no description chunk", testing_support::PngWithText("Comment", good + "IMAGEDESC TWO\n"),
         "the picture carries no Zelto description to compute"},
        {"a NUL in it",
         testing_support::PngWithText("Description",
                                      good + std::string(1, '\0') + "IMAGEDESC TWO\n"),
         "the picture's description holds a NUL byte"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        testing_support::WriteBytes(work / "two.png", c.png);
        const RunResult r =
            Render({"--quiet", "--image-dir", img.string(), (work / "two.png").string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find((work / "two.png").string() + ": " + c.message), std::string::npos)
            << r.err;
        // Neither the final nor the temporary image may exist, so the refusal has to come before
        // computing starts, even though MAIN.ZIM could supply fields.
        EXPECT_FALSE(fs::exists(img / "TWO.ZIM"));
        EXPECT_FALSE(fs::exists(img / "TEMP.ZIM"));
    }
}

TEST_F(RenderTest, KilledAfterACheckpointResumesFromIt) {
    // SIGKILL leaves no time to save anything: only the checkpoint can bring the work back.
    const std::string desc = (work / "deep.dsc").string();
    {
        // The inner block closes the stream, and so flushes the text to disk, before the first run
        // reads the file.
        std::ofstream out(desc);
        out << "ULX -0.7500\nULY 0.1100\nLRX -0.7400\nLRY 0.1000\nITER 3000\nWIDTH 96\n"
               "HEIGHT 96\nRANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\n"
               "BAND 0 2999 1 0 (0) CONCATENATE\nIMAGEDESC DEEP\n";
    }
    const fs::path ref = tmp.Path() / "ref";
    fs::create_directories(ref);
    ASSERT_EQ(Render({"--quiet", "--image-dir", ref.string(), desc}).exitCode, 0);

    const fs::path dir = tmp.Path() / "images";
    fs::create_directories(dir);
    {
        Child child = PausedAt(50, {"--checkpoint", "3600", "--image-dir", dir.string(), desc});
        ASSERT_TRUE(child.ReadUntil("paused at row 50"));
        child.Signal(SIGKILL);
        // Wait reports -1 for a child that a signal killed. This makes sure it did not exit by
        // itself and save its state on the way out.
        EXPECT_EQ(child.Wait().exitCode, -1);
    }
    ASSERT_TRUE(fs::exists(dir / "DEEP.CTX"));
    // The vector from ReadBytes is a temporary, but it lives until the end of this statement, so
    // the pointer is valid while FromBytes reads it.
    ComputeJob saved = ComputeJob::FromBytes(ReadBytes(dir / "DEEP.CTX").data());
    EXPECT_EQ(saved.row, 50);
    EXPECT_EQ(Render({"--quiet", "--resume", "--image-dir", dir.string()}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "DEEP.ZIM"), ReadBytes(ref / "DEEP.ZIM"));
    EXPECT_FALSE(fs::exists(dir / "DEEP.CTX"));
}

TEST_F(RenderTest, ThePlainRerunOfAStoppedCommandContinuesIt) {
    const fs::path ref = Dir("ref");
    const fs::path img = Dir("img");
    const std::string dsc = Dsc("example.dsc", kExample);
    ASSERT_EQ(Render({"--quiet", "--image-dir", ref.string(), dsc}).exitCode, 0);

    // One vector serves both runs, so the second is certain to be the same command, with no
    // --resume added.
    const std::vector<std::string> command{"--image-dir", img.string(), "--png", dsc};
    Child child = PausedAt(240, command);
    ASSERT_TRUE(child.ReadUntil("paused at row 240"));
    child.Signal(SIGINT);
    const RunResult stopped = child.Wait();
    ASSERT_EQ(stopped.exitCode, 130) << stopped.err;
    EXPECT_NE(stopped.err.find("run the same command again"), std::string::npos) << stopped.err;

    const RunResult again = Render(command);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("resuming at row 240 of 480"), std::string::npos) << again.err;
    EXPECT_FALSE(fs::exists(img / "MAIN.CTX"));
    EXPECT_TRUE(ReadBytes(img / "MAIN.ZIM") == ReadBytes(ref / "MAIN.ZIM"));
    // The picture was asked for in the command, but it can only be made once the image is
    // complete, so it must come from the second run. ReadPngDescription takes a DOS path, hence
    // the conversion.
    EXPECT_TRUE(ReadPngDescription(platform::DosPathOf((img / "MAIN.png").string())));
}

TEST_F(RenderTest, ACompleteImageIsKeptAndAnotherReplacedOnlyWithOverwrite) {
    const fs::path img = Dir("img");
    // ITER is left out here and added to each file below, so the two descriptions differ in
    // nothing but the depth.
    const std::string small =
        "ULX -2\nULY 1\nLRX 1\nLRY -1\nWIDTH 16\nHEIGHT 8\n"
        "RANGE 0 30 HIS REDTOGREEN (255,0,0)-(0,0,255)\nIMAGEDESC SMALL\n";
    const std::string dsc = Dsc("small.dsc", small + "ITER 50\n");
    ASSERT_EQ(Render({"--quiet", "--image-dir", img.string(), dsc}).exitCode, 0);
    const auto image = ReadBytes(img / "SMALL.ZIM");
    const auto written = fs::last_write_time(img / "SMALL.ZIM");

    // The same description again: nothing computed, the pictures asked for written.
    const RunResult same = Render({"--image-dir", img.string(), "--bmp", dsc});
    ASSERT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.err.find("SMALL: already complete"), std::string::npos) << same.err;
    // The time stamp is compared because the contents would prove nothing: computing the image
    // again would give the same bytes.
    EXPECT_EQ(fs::last_write_time(img / "SMALL.ZIM"), written);
    EXPECT_TRUE(fs::exists(img / "SMALL.bmp"));

    // Another depth under the same name: kept and named, unless replacing it is asked for.
    const std::string other = Dsc("other.dsc", small + "ITER 90\n");
    const RunResult refused = Render({"--image-dir", img.string(), other});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find((img / "SMALL.ZIM").string() +
                               ": holds another image (region, depth or size) than " + other +
                               " describes; it is kept: give --overwrite"),
              std::string::npos)
        << refused.err;
    // After the refusal the image must be unchanged in every byte, not merely present.
    EXPECT_EQ(ReadBytes(img / "SMALL.ZIM"), image);

    const RunResult replaced =
        Render({"--quiet", "--image-dir", img.string(), "--overwrite", other});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(HeaderOf(ReadBytes(img / "SMALL.ZIM")).limit, 90);
}

TEST_F(RenderTest, FilesAreTakenByTheHostPathsGivenWithNoDriveToReachThem) {
    // No Z: drive: nothing of the work directory has a DOS name.
    std::ofstream(tmp.Path() / "config" / "zelto" / "zelto.ini") << "[Drives]\nZ=\n";
    const std::string text =
        "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nWIDTH 16\nHEIGHT 8\n"
        "RANGE 0 30 HIS REDTOGREEN (255,0,0)-(0,0,255)\nIMAGEDESC HOST\n";
    // A backslash is an ordinary character in a Linux file name but the separator in a DOS path.
    // The second case therefore fails if a host path is anywhere taken apart as a DOS one.
    struct Case {
        const char* what;
        std::string description, imageDir;  // below the work directory
    } const cases[] = {
        {"plain names", "host.dsc", "img"},
        {"backslashes in the names", "back\\slash.dsc", "im\\g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dsc = Dsc(c.description, text);
        const fs::path img = Dir(c.imageDir);
        const RunResult r = Render({"--bmp", "--image-dir", img.string(), dsc});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Files(img), (std::set<std::string>{"HOST.ZIM", "HOST.CLR", "HOST.bmp"}));
        EXPECT_NE(r.err.find("wrote " + (img / "HOST.bmp").string()), std::string::npos) << r.err;
        // The search is for a colon followed by a backslash, the mark of a drive path. The
        // backslashes in the second case's own names follow other characters and do not trip it.
        EXPECT_EQ(r.err.find(":\\"), std::string::npos) << "a DOS path: " << r.err;
    }
}

TEST_F(RenderTest, AColourFileThatCannotBeWrittenIsNamedByTheUsersPathEvenQuiet) {
    // A link planted at the colour file's name: never written through, and what it points to
    // is no colour file.
    const fs::path img = Dir("img");
    std::ofstream(work / "junk", std::ios::binary) << "not colours";
    fs::create_symlink(work / "junk", img / "BAD.CLR");
    const std::string dsc = Dsc("bad.dsc",
                                "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nWIDTH 16\nHEIGHT 8\n"
                                "RANGE 0 30 HIS REDTOGREEN (255,0,0)-(0,0,255)\nIMAGEDESC BAD\n");
    struct Case {
        const char* what;
        // The same directory is typed in three ways, and the messages must repeat it as typed:
        // "./img/" gives "./img/BAD.CLR", neither made absolute nor given a second slash.
        std::string imageDir;  // as typed, from the work directory
        std::string shown;     // how the colour file is named
    } const cases[] = {
        {"absolute", img.string(), (img / "BAD.CLR").string()},
        {"relative", "img", "img/BAD.CLR"},
        {"relative with a slash", "./img/", "./img/BAD.CLR"},
    };
    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process, and the relative cases depend on it. It
    // is put back after the loop so that later tests do not run from a temporary directory that is
    // gone.
    fs::current_path(work);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must compute the image anew and try to write the colour file again. On the
        // first pass there is nothing to remove, which fs::remove does not treat as an error.
        fs::remove(img / "BAD.ZIM");
        const RunResult r = Render({"-q", "--bmp", "--image-dir", c.imageDir, dsc});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.shown + ": cannot write the colour file"), std::string::npos)
            << r.err;
        // The second message comes from --bmp: the picture needs the colours, and the link leads
        // to text that is none. Both messages must appear in spite of -q.
        EXPECT_NE(r.err.find(c.shown + ": the colour file is damaged"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(":\\"), std::string::npos) << "a DOS path: " << r.err;
    }
    fs::current_path(before);
    // "not colours" has 11 characters, so this length shows that nothing was written through the
    // link.
    EXPECT_EQ(ReadBytes(work / "junk").size(), 11u);
}

TEST_F(RenderTest, WhatStandsAtTheColourFilesNameIsNamedWithTheReason) {
    struct Case {
        const char* what;
        // This puts the obstacle at the path it is given. It returns void, so an ASSERT may be
        // used inside, but that would leave only the lambda and not the test.
        std::function<void(const fs::path&)> plant;
        const char* reason;
    } const cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
         "it is a symbolic link, which is not followed"},
        {"link to a file",
         [this](const fs::path& p) {
             std::ofstream(work / "target") << "x";
             fs::create_symlink(work / "target", p);
         },
         "it is a symbolic link, which is not followed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path img = Dir("img" + std::to_string(++n));
        // The obstacle has to stand there before the run starts. With the FIFO, a plain open for
        // writing would wait for a reader that never comes, so it also matters that the run ends
        // at all.
        c.plant(img / "PLANT.CLR");
        const RunResult r =
            Render({"-q", "--image-dir", img.string(),
                    Dsc("plant.dsc", testing_support::Description("PLANT", 16, 12, 50))});
        EXPECT_EQ(r.exitCode, 1);
        // Path, complaint and bracketed reason are matched as one string, so the reason must
        // belong to this file and not to some other message of the run.
        EXPECT_NE(r.err.find((img / "PLANT.CLR").string() + ": cannot write the colour file (" +
                             c.reason + ")"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(RenderTest, AMainWithoutARegionGivesNoFields) {
    const fs::path img = Dir("img");
    ASSERT_EQ(Render({"--quiet", "--image-dir", img.string(),
                      Dsc("main.dsc",
                          "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nWIDTH 16\n"
                          "HEIGHT 8\nIMAGEDESC MAIN\n")})
                  .exitCode,
              0);
    // A header whose right edge is its left one, as a damaged file may give it.
    auto main = ReadBytes(img / "MAIN.ZIM");
    ImageHeader header = HeaderOf(main);
    // With the left edge's text copied over the right edge's, the two are equal and the region has
    // no width. The other header fields stay as the first run wrote them.
    std::copy(std::begin(header.minXText), std::end(header.minXText), header.maxXText);
    const ImageHeader::Bytes bytes = header.ToBytes();
    // Only the header at the front is replaced; the pixel counts behind it stay, so the file keeps
    // the length that its width and height call for.
    std::copy(bytes.begin(), bytes.end(), main.begin());
    std::ofstream(img / "MAIN.ZIM", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(main.data()),
               static_cast<std::streamsize>(main.size()));

    const RunResult r = Render({"--image-dir", img.string(), Dsc("iter.dsc", "ITER 60\n")});
    EXPECT_EQ(r.exitCode, 1);
    // The fields are listed as for a MAIN that does not exist, but the reason is added, so the
    // user learns that MAIN.ZIM was found and why it is of no use.
    EXPECT_NE(r.err.find("iter.dsc: missing ULX, ULY, LRX, LRY, WIDTH, HEIGHT, and " +
                         (img / "MAIN.ZIM").string() +
                         " cannot give them: its header gives a region without width"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(img / "TEMP.ZIM"));
}
