/*
 * Checks the text form of an image description in both directions. Reading turns text into a
 * Description, either in one call or through a parser that is fed pieces and then finished. That
 * value is checked for refusals and for a usable image name, then applied to a ComputeSetup and
 * written out as a colour file. Writing formats an image header and a colour table as text, which
 * the round-trip test reads back. The tests share small builders for ranges, bands, a header and a
 * pre-filled set-up, and use a temporary directory wherever files are written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interchange/description.h"
#include "support/example_description.h"
#include "support/temp_dir.h"

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

using testing_support::kExampleDescription;
const char* const kExample = kExampleDescription;

ColorRange Range(std::uint16_t style, std::int16_t length, std::uint16_t dir, ColorTriple s,
                 ColorTriple e) {
    ColorRange r;
    r.style = style;
    r.length = length;
    r.dir = dir;
    r.start = s;
    r.end = e;
    return r;
}

// The list may hold at most as many numbers as the band has slots, 8, since the loop does not
// check. Slots after the list keep their defaults, which matters because whole bands are compared.
ColorBand Band(std::uint16_t start, std::uint16_t width, std::uint16_t offset,
               std::initializer_list<std::uint16_t> list, std::uint16_t alternate) {
    ColorBand b;
    b.start = start;
    b.width = width;
    b.offset = offset;
    b.nranges = static_cast<std::int16_t>(list.size());
    std::size_t i = 0;
    for (auto r : list)
        b.ranges[i++] = r;
    b.alternate = alternate;
    return b;
}

// The edges are inclusive, so 639 and 479 stand for the 640 and 480 that the reader test expects
// as sizes.
ImageHeader ExampleHeader() {
    ImageHeader h;
    ImageHeader::SetField(h.minXText, ImageHeader::kTextSize, "-2.000000000000000000000");
    ImageHeader::SetField(h.maxYText, ImageHeader::kTextSize, "1.125000000000000000000");
    ImageHeader::SetField(h.maxXText, ImageHeader::kTextSize, "1.000000000000000000000");
    ImageHeader::SetField(h.minYText, ImageHeader::kTextSize, "-1.125000000000000000000");
    h.right = 639;
    h.top = 479;
    h.limit = 256;
    h.SetName("MAIN");
    return h;
}

// Sets the two ranges and the one band in use. The entry count and the free bands are left to the
// caller, because the reader fills them in and the writer test does without them.
void SetExampleColors(CColorTable& t) {
    t.Range(0) = Range(HIS, 100, REDTOGREEN, {255, 0, 0}, {0, 0, 255});
    t.Range(1) = Range(RGBSYM, 36, REDTOGREEN, {0, 0, 0}, {255, 255, 255});
    t.Band(0) = Band(0, 1, 0, {0, 1}, 0);
    t.SetNRanges(2);
    t.SetNBands(1);
}

// A set-up as the window pre-fills it from a displayed 320 x 200 image DISP of depth 1000.
ComputeSetup Prefilled() {
    // These values differ from the example's in every field set here, so a field the reader failed
    // to replace would show. newImageName stays empty, which lets a test see that a refused
    // description left it alone.
    ComputeSetup s;
    s.iterationDepth = "1000";
    s.horizontalSize = "320";
    s.verticalSize = "200";
    s.initialColoring = "DISP";
    s.minXCoord = "-1.5";
    s.maxXCoord = "0.5";
    s.minYCoord = "-1";
    s.maxYCoord = "1";
    return s;
}

struct DescriptionFiles : ::testing::Test {
    TempDir tmp;
    DescriptionFiles() { std::filesystem::create_directories(tmp.OnC("ZELTO")); }
    // Writes the text unchanged, so tests control the line ends, and returns the drive-letter path
    // by which the code under test finds the same file.
    std::string Put(const std::string& name, const std::string& text) {
        WriteBytes(tmp.OnC("ZELTO/" + name), {text.begin(), text.end()});
        return "C:\\ZELTO\\" + name;
    }
    // A file of the wrong size fails the expectation but does not stop the test, so the copy takes
    // the smaller of the two sizes. Bytes the file lacks stay zero.
    CColorTable::FileBytes ColorFile(const std::string& name) {
        auto bytes = ReadBytes(tmp.OnC("ZELTO/" + name));
        CColorTable::FileBytes out{};
        EXPECT_EQ(bytes.size(), out.size());
        std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
        return out;
    }
};

}  // namespace

TEST(DescriptionReader, ReadsTheExampleIntoSetupAndColours) {
    Description d = ParseDescriptionText(kExample);
    EXPECT_TRUE(d.MissingValueKeywords().empty());
    ComputeSetup s = Prefilled();
    // Must exist before ApplyDescription, which writes the colour file into the directory it is
    // given.
    TempDir tmp;
    std::filesystem::create_directories(tmp.OnC("ZELTO"));
    DescriptionResult r = ApplyDescription(d, s, "C:", "\\ZELTO");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.colorWritten);
    EXPECT_EQ(r.colorPath, "C:\\ZELTO\\MAIN.CLR");
    EXPECT_EQ(s.minXCoord, "-2.000000000000000000000");
    EXPECT_EQ(s.maxYCoord, "1.125000000000000000000");
    EXPECT_EQ(s.maxXCoord, "1.000000000000000000000");
    EXPECT_EQ(s.minYCoord, "-1.125000000000000000000");
    EXPECT_EQ(s.iterationDepth, "256");
    EXPECT_EQ(s.horizontalSize, "640");
    EXPECT_EQ(s.verticalSize, "480");
    EXPECT_EQ(s.newImageName, "MAIN");
    EXPECT_EQ(s.initialColoring, "MAIN");

    CColorTable expected;
    SetExampleColors(expected);
    // The reader also fills the three bands the text does not mention. Each starts at the
    // iteration limit less one, 256 - 1 = 255, with width 1 and the single range 0.
    for (int j = 1; j < 4; ++j)
        expected.Band(j) = Band(255, 1, 0, {0}, 0);
    // The entry count is the sum of the range lengths, 100 + 36.
    expected.SetNEntries(136);
    CColorTable got;
    ASSERT_TRUE(ReadColorFile(r.colorPath, got));
    // Comparing the file bytes covers the whole stored table, including the slots not in use.
    EXPECT_EQ(got.ToFileBytes(), expected.ToFileBytes());
}

// The edge cases of single lines; each file is read on its own.
TEST(DescriptionReader, LineForms) {
    // Each case brings its own check, because the lines fill different parts of the Description. A
    // failed assertion inside a check leaves that lambda, and the remaining cases still run.
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const Description&)> check;
    };
    const Case cases[] = {
        {"RANGE index only informs",
         "RANGE 5 10 RGB REDTOBLUE (1,2,3)-(4,5,6)\nRANGE 2 20 HIS x (7)\n",
         [](const Description& d) {
             // Ranges are stored in line order: the line with index 5 goes to slot 0 and the one
             // with index 2 to slot 1. The entry count adds the lengths, 10 + 20.
             ASSERT_EQ(d.nranges, 2);
             EXPECT_EQ(d.ranges[0], Range(RGB, 10, REDTOBLUE, {1, 2, 3}, {4, 5, 6}));
             EXPECT_EQ(d.ranges[1], Range(HIS, 20, REDTOGREEN, {7, 0, 0}, {0, 0, 0}));
             EXPECT_EQ(d.nentries, 30);
         }},
        {"start colour only", "RANGE 0 4 RGB REDTOGREEN (10,20,30)\n",
         [](const Description& d) {
             // The end colour stays black when the line gives one colour; it is not copied from
             // the start.
             EXPECT_EQ(d.ranges[0].start, (ColorTriple{10, 20, 30}));
             EXPECT_EQ(d.ranges[0].end, (ColorTriple{0, 0, 0}));
         }},
        {"unknown style and direction", "RANGE 0 4 SPARKLY SIDEWAYS (1,1,1)-(2,2,2)\n",
         [](const Description& d) {
             // Words the reader does not know fall back to PURE and REDTOGREEN and do not make the
             // line an error.
             EXPECT_EQ(d.ranges[0].style, PURE);
             EXPECT_EQ(d.ranges[0].dir, REDTOGREEN);
         }},
        {"missing numbers read as 0", "RANGE 3\nBAND 7\n",
         [](const Description& d) {
             EXPECT_EQ(d.ranges[0], Range(PURE, 0, REDTOGREEN, {}, {}));
             EXPECT_EQ(d.bands[0], Band(7, 0, 0, {}, 0));
         }},
        {"ALTERNATE band", "BAND 0 99 2 1 (0,1) ALTERNATE\nBAND 100 199 2 1 (0,1) alternate\n",
         [](const Description& d) {
             ASSERT_EQ(d.nbands, 2);
             // The second number, 99, is the band's last count and is not stored; 2 is the width
             // and 1 the offset. The lower-case word on the other line is not recognised, so that
             // band's alternate stays 0.
             EXPECT_EQ(d.bands[0], Band(0, 2, 1, {0, 1}, 1));
             EXPECT_EQ(d.bands[1], Band(100, 2, 1, {0, 1}, 0));
         }},
        {"list past 8 numbers", "BAND 0 9 1 0 (1,2,3,4,5,6,7,8,9,10) CONCATENATE\n",
         [](const Description& d) {
             // The numbers 9 and 10 are dropped, so the range count is 8 and the slots are not
             // overrun.
             EXPECT_EQ(d.bands[0], Band(0, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 0));
         }},
        {"value keyword given twice, or without value", "ITER 100\nWIDTH \nITER 200\n",
         [](const Description& d) {
             // The later ITER line wins. A keyword with its blank but no value reads as "0", while
             // a keyword that does not occur leaves its field unset.
             EXPECT_EQ(d.iter, "200");
             EXPECT_EQ(d.width, "0");
             EXPECT_FALSE(d.height.has_value());
         }},
        {"keywords are case-sensitive and need a blank or a tab",
         "iter 5\nITERATIONS 7\nWIDTH\t8\nHEIGHT\t\t 9 \t\n",
         [](const Description& d) {
             // ITERATIONS begins with ITER but has no blank after it, so it is not taken as that
             // keyword. Blanks and tabs on both sides of a value are trimmed.
             EXPECT_FALSE(d.iter.has_value());
             EXPECT_EQ(d.width, "8");
             EXPECT_EQ(d.height, "9");
         }},
        {"CRLF lines", "HEIGHT 240\r\nIMAGEDESC crlf\r\n",
         [](const Description& d) {
             EXPECT_EQ(d.height, "240");
             // The name keeps its letters as written here; it is turned to capitals later, when
             // the image name is asked for.
             EXPECT_EQ(d.name, "crlf");
         }},
        {"a NUL ends the line",
         std::string("WIDTH 12\0"
                     "34\nHEIGHT 5\n",
                     21),
         [](const Description& d) {
             // The text after the NUL, 34, is skipped up to the line end, and the next line reads
             // normally. The literal is split after \0 because \034 would be one octal escape, and
             // its length of 21 is given so that the NUL does not end the string.
             EXPECT_EQ(d.width, "12");
             EXPECT_EQ(d.height, "5");
         }},
        // A 10,000-character line is read in pieces of 255: the first piece keeps its keyword,
        // and the piece that happens to start at character 255 is a line of its own.
        {"10,000-character line",
         "WIDTH " + std::string(249, '7') + "ITER 42" + std::string(10000 - 262, 'x') + "\nLRX 1\n",
         [](const Description& d) {
             // The keyword and its blank take 6 characters, so 249 digits complete the first piece
             // of 255.
             EXPECT_EQ(d.width, std::string(249, '7'));
             // The second piece is also 255 long: 5 characters for the keyword and blank, then 42
             // and 248 of the x characters. The pieces after it hold no keyword.
             EXPECT_EQ(d.iter, "42" + std::string(248, 'x'));
             EXPECT_EQ(d.lrx, "1");
         }},
        // Coordinate lines are read whole, a 2,000-digit number and all.
        {"2,000-digit coordinate", "ULX -0." + std::string(2000, '3') + "  \r\nLRY 1e-300\n",
         [](const Description& d) {
             EXPECT_EQ(d.ulx, "-0." + std::string(2000, '3'));
             EXPECT_EQ(d.lry, "1e-300");
         }},
        // Past the longest coordinate line, the pieces begin again.
        {"coordinate line past its limit",
         "ULY " + std::string(DescriptionParser::kCoordinateLine - 4, '7') + "ITER 42\n",
         [](const Description& d) {
             // The keyword and its blank take 4 characters, so the digits fill the line limit
             // exactly and ITER starts the next piece.
             EXPECT_EQ(d.uly, std::string(DescriptionParser::kCoordinateLine - 4, '7'));
             EXPECT_EQ(d.iter, "42");
         }},
        // MODE DEEP asks for deep mode; older readers take the line as a comment.
        {"deep mode asked for", "ITER 5\nMODE DEEP\n",
         [](const Description& d) {
             EXPECT_TRUE(d.deep);
             EXPECT_TRUE(d.errors.empty());
             ComputeSetup s;
             ApplyDescriptionFields(d, s);
             EXPECT_EQ(s.deepBox, 1);
         }},
        {"no MODE line, or one without its blank", "ITER 5\nMODE\nMODEDEEP\n",
         [](const Description& d) {
             // MODE needs a blank after it to count as a keyword, so both lines are comments and
             // raise no error.
             EXPECT_FALSE(d.deep);
             EXPECT_TRUE(d.errors.empty());
             ComputeSetup s;
             s.deepBox = 1;  // the caller's own choice stands
             // A description that does not ask for deep mode leaves the box as it was; it does not
             // clear it.
             ApplyDescriptionFields(d, s);
             EXPECT_EQ(s.deepBox, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(ParseDescriptionText(c.text));
    }
}

TEST(DescriptionReader, ByteOrderMarkLineEndsAndTabsReadAsMeant) {
    const std::string plain = "ULX -2\nULY 1\nLRX 1\nLRY -1\nITER 50\nIMAGEDESC ok\n";
    // Rewrites the plain text with another start, line end and separator, so each variant carries
    // the same content and must give the same result.
    auto with = [&](std::string_view start, std::string_view eol, char sep) {
        std::string out(start);
        for (char c : plain) {
            if (c == '\n')
                out += eol;
            else
                out += c == ' ' ? sep : c;
        }
        return out;
    };
    const Description want = ParseDescriptionText(plain);
    // Makes sure the reference was read at all; otherwise the comparisons below could pass on two
    // empty results.
    ASSERT_EQ(want.ulx, "-2");
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"byte order mark", with(bom, "\n", ' ')},
        {"CRLF", with("", "\r\n", ' ')},
        {"CR only", with("", "\r", ' ')},
        {"tabs", with("", "\n", '\t')},
        {"all at once", with(bom, "\r", '\t')},
        {"a text without its last line end",
         with(bom, "\r\n", ' ').substr(0, 3 + plain.size() + 4)},
    };
    // In the last case the text is 3 bytes of mark, the plain text and 6 added carriage returns.
    // Cutting it at the plain size plus 7 removes the final CR and LF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Description whole = ParseDescriptionText(c.text);
        EXPECT_EQ(whole.ulx, want.ulx);
        EXPECT_EQ(whole.lry, want.lry);
        EXPECT_EQ(whole.iter, want.iter);
        EXPECT_EQ(whole.name, want.name);
        // Equal line numbers show that a CR followed by LF is counted as one line end, not two.
        EXPECT_EQ(whole.valueLine, want.valueLine);
        EXPECT_TRUE(whole.errors.empty());
        // The same, fed a byte at a time: a mark or a CRLF split between reads is still one.
        DescriptionParser parser;
        for (char ch : c.text)
            parser.Feed(std::string_view(&ch, 1));
        // Finish must follow the last Feed: it completes a line that has no line end, such as the
        // name in the last case.
        const Description bytewise = parser.Finish();
        EXPECT_EQ(bytewise.ulx, want.ulx);
        EXPECT_EQ(bytewise.name, want.name);
        EXPECT_EQ(bytewise.valueLine, want.valueLine);
    }
    // A mark anywhere else is text, and a lone CR between blank lines counts as a line.
    EXPECT_FALSE(ParseDescriptionText("\nx" + bom + "ULX 1\n").ulx.has_value());
    EXPECT_EQ(ParseDescriptionText("\r\r\nWIDTH 9\n").valueLine.at("WIDTH"), 3);
}

TEST(DescriptionReader, LinesTheColourTableCannotHoldAreRefusedWithTheirLine) {
    const struct {
        const char* what;
        std::string text;
        // Expected errors carry the line number and the full message. A list with several bad
        // numbers gives one error, for the first of them: 99 is named, 65535 and -1 are not.
        // Numbers are quoted as written, so -1 does not appear in its wrapped 16-bit form.
        std::vector<DescriptionLineError> errors;
    } cases[] = {
        {"band list naming range 9",
         "ITER 9\nBAND 0 9 1 0 (0,9) CONCATENATE\n",
         {{2, "BAND range number \"9\" is not one of the range slots 0 to 7"}}},
        {"band list of wrapped numbers",
         "BAND 0 9 1 0 (99,65535,-1) CONCATENATE\n",
         {{1, "BAND range number \"99\" is not one of the range slots 0 to 7"}}},
        {"band list of a negative number",
         "BAND 0 9 1 0 (0,-1)\n",
         {{1, "BAND range number \"-1\" is not one of the range slots 0 to 7"}}},
        {"negative length",
         "\n\nRANGE 0 -5 RGB REDTOGREEN (1,2,3)-(4,5,6)\n",
         {{3, "RANGE length \"-5\" is not a whole number from 0 to 32767"}}},
        {"length that turns negative",
         "RANGE 0 32768 RGB REDTOGREEN (1,2,3)-(4,5,6)\n",
         {{1, "RANGE length \"32768\" is not a whole number from 0 to 32767"}}},
        {"length past 16 bits",
         "RANGE 0 99999999999 PURE\n",
         {{1, "RANGE length \"99999999999\" is not a whole number from 0 to 32767"}}},
        {"name with a blank",
         "IMAGEDESC my image\n",
         {{1, "IMAGEDESC name \"my image\" holds a blank; a name is one word"}}},
        {"line numbers after a CR-only line",
         "ITER 5\rIMAGEDESC a\tb\r\n",
         {{2, "IMAGEDESC name \"a b\" holds a blank; a name is one word"}}},
        // A mode line asks for something: no word it does not know is guessed at.
        {"another mode",
         "MODE FAST\n",
         {{1, "MODE \"FAST\" is not DEEP, the one mode a description asks for"}}},
        {"mode in small letters",
         "ITER 5\nMODE deep\n",
         {{2, "MODE \"deep\" is not DEEP, the one mode a description asks for"}}},
        {"mode of two words",
         "MODE DEEP NOW\n",
         {{1, "MODE \"DEEP\" is not DEEP, the one mode a description asks for"}}},
        {"mode without its word",
         "MODE \n",
         {{1, "MODE \"\" is not DEEP, the one mode a description asks for"}}},
        // What the table holds at its edges goes through.
        {"edges",
         "RANGE 0 32767 PURE\nRANGE 1 0 PURE\nRANGE 2\nBAND 0 9 1 0 (7,0) CONCATENATE\n"
         "BAND 10 19 1 0 ()\nIMAGEDESC edge\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Description d = ParseDescriptionText(c.text);
        EXPECT_EQ(d.errors, c.errors);
        // Each text has a keyword line, so the refusal adds nothing to the line errors, and the
        // text with the edge values must be accepted.
        EXPECT_EQ(DescriptionRefusal(d), c.errors);
    }
}

TEST(DescriptionReader, TextWithoutAKeywordLineIsNoDescription) {
    // These come close without counting: a keyword inside a sentence, a keyword with no blank
    // after it, one in small letters and one with extra letters. The last text starts with a NUL,
    // which ends the line before ITER is seen; its length of 8 is given to keep that NUL.
    const std::vector<std::string> texts{
        "",    "\xEF\xBB\xBF",      "Shopping list: eggs, ULX cable\n",
        "ULX", "iter 5\nBANDS 0\n", std::string("\0ITER 5\n", 8)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::vector<DescriptionLineError> refusal =
            DescriptionRefusal(ParseDescriptionText(text));
        ASSERT_EQ(refusal.size(), 1u);
        EXPECT_EQ(refusal[0].line, 0);
        EXPECT_NE(refusal[0].reason.find("this is no description file"), std::string::npos);
    }
    // One keyword line is enough, even without a line end or, as in the next check, without a
    // value.
    EXPECT_TRUE(DescriptionRefusal(ParseDescriptionText("ITER 5")).empty());
    EXPECT_TRUE(DescriptionRefusal(ParseDescriptionText("notes\nIMAGEDESC \n")).empty());
}

TEST(DescriptionReader, ExtraRangeAndBandLinesAreDropped) {
    std::string text;
    // Each line's length is its index plus one and its red value is its index, so the checks can
    // tell which lines were kept: the first 8 of 300, leaving 292 dropped.
    for (int i = 0; i < 300; ++i)
        text += "RANGE " + std::to_string(i) + " " + std::to_string(i + 1) + " RGB REDTOGREEN (" +
                std::to_string(i) + ",0,0)-(0,0,0)\n";
    for (int j = 0; j < 6; ++j)
        text += "BAND " + std::to_string(j * 10) + " 0 1 0 (0) CONCATENATE\n";
    Description d = ParseDescriptionText(text);
    EXPECT_EQ(d.nranges, 8);
    EXPECT_EQ(d.droppedRanges, 292);
    EXPECT_EQ(d.ranges[7].start.red, 7);
    EXPECT_EQ(d.nentries, 36);  // 1 + 2 + ... + 8, the lines kept
    EXPECT_EQ(d.nbands, 4);
    EXPECT_EQ(d.droppedBands, 2);
    // The starts are 0, 10, 20 and so on, so 30 in slot 3 shows that the first 4 of the 6 bands
    // stayed in order.
    EXPECT_EQ(d.bands[3].start, 30);
}

TEST(DescriptionReader, BinaryGarbageReadsAsComments) {
    std::string garbage;
    // The fixed start value gives the same bytes on each run. The unsigned arithmetic wraps by
    // definition, and the top byte of each value is used.
    std::uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += static_cast<char>(x >> 24);
    }
    // The line end before ITER matters: it closes whatever line or piece the garbage left open, so
    // the keyword stands at the start of a line.
    Description d = ParseDescriptionText(garbage + "\nITER 77\n" + garbage);
    EXPECT_EQ(d.iter, "77");
    // Chance could form a RANGE or BAND line, so these are upper bounds, the sizes of the two
    // arrays.
    EXPECT_LE(d.nranges, 8);
    EXPECT_LE(d.nbands, 4);
}

TEST(DescriptionReader, ImageNames) {
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"", "TEMP"},
        {"IMAGEDESC\n", "TEMP"},
        {"IMAGEDESC \n", "TEMP"},
        {"IMAGEDESC seahorse_1\n", "SEAHORSE_1"},
        {"IMAGEDESC A-B\n", "A-B"},
        {"IMAGEDESC ELEVENCHARS\n", "ELEVENCHARS"},
        {"IMAGEDESC TWELVE_CHARS\n", std::nullopt},
        {"IMAGEDESC ..\\..\\X\n", std::nullopt},
        {"IMAGEDESC ../X\n", std::nullopt},
        {"IMAGEDESC C:X\n", std::nullopt},
        {"IMAGEDESC MAIN.ZIM\n", std::nullopt},
        {"IMAGEDESC \xC3\xA9t\xC3\xA9\n", std::nullopt},
    };
    // A missing or empty name becomes TEMP and small letters become capitals. More than 11
    // characters, dots, separators, a colon or bytes outside ASCII give no name, so the caller
    // cannot build a path from them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DescriptionImageName(ParseDescriptionText(c.text)), c.name);
    }
}

TEST_F(DescriptionFiles, IterOnlyFileKeepsThePrefillAndWritesFreeSlots) {
    ComputeSetup s = Prefilled();
    DescriptionResult r = ParseDescription(Put("ONLY.DSC", "ITER 500\n"), s, "C:", "\\ZELTO");
    ASSERT_TRUE(r);
    EXPECT_EQ(s.iterationDepth, "500");
    EXPECT_EQ(s.horizontalSize, "320");
    EXPECT_EQ(s.verticalSize, "200");
    EXPECT_EQ(s.minXCoord, "-1.5");
    EXPECT_EQ(s.maxYCoord, "1");
    // The text names no image, so TEMP replaces both the new name and the displayed image's
    // colouring, although the other pre-filled fields stay.
    EXPECT_EQ(s.newImageName, "TEMP");
    EXPECT_EQ(s.initialColoring, "TEMP");

    CColorTable t;
    // The colour file is written even though the text has no RANGE or BAND line. Its ranges are
    // defaults, and its four bands start at 500 - 1 = 499.
    t.FromFileBytes(ColorFile("TEMP.CLR"));
    EXPECT_EQ(t.NRanges(), 0);
    EXPECT_EQ(t.NBands(), 0);
    EXPECT_EQ(t.NEntries(), 0);
    EXPECT_EQ(t.NIter(), 16384);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.Range(i), ColorRange{});
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(t.Band(j), Band(499, 1, 0, {0}, 0)) << j;
}

TEST_F(DescriptionFiles, UnsafeNameIsRefusedAndNothingIsWritten) {
    ComputeSetup s = Prefilled();
    const std::string path = Put("BAD.DSC", "ITER 50\nIMAGEDESC ..\\..\\X\n");
    DescriptionResult r = ParseDescription(path, s, "C:", "\\ZELTO");
    EXPECT_EQ(r.status, DescriptionResult::Status::kUnsafeName);
    EXPECT_EQ(r.name, "..\\..\\X");
    // The ITER line itself is valid, yet 50 does not arrive: the name is checked before any field
    // of the set-up is changed.
    EXPECT_EQ(s.iterationDepth, "1000");
    EXPECT_EQ(s.newImageName, "");
    std::size_t files = 0;
    // The walk covers the whole temporary tree and not just ZELTO, because the refused name tries
    // to climb out of that directory.
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Path())) {
        files += e.is_regular_file();
    }
    EXPECT_EQ(files, 1u);  // BAD.DSC
}

TEST_F(DescriptionFiles, UnreadableFiles) {
    ComputeSetup s = Prefilled();
    EXPECT_EQ(ParseDescription("C:\\ZELTO\\NONE.DSC", s, "C:", "\\ZELTO").status,
              DescriptionResult::Status::kCannotOpen);
    // A directory can be opened for reading on POSIX and fails when it is read, so it is tested
    // apart from a missing file. Both give the same status.
    EXPECT_EQ(ParseDescription("C:\\ZELTO", s, "C:", "\\ZELTO").status,
              DescriptionResult::Status::kCannotOpen);
    EXPECT_EQ(s.iterationDepth, "1000");
}

TEST_F(DescriptionFiles, ColourFileThatCannotBeWrittenDoesNotStopTheSetup) {
    ComputeSetup s = Prefilled();
    DescriptionResult r =
        ParseDescription(Put("A.DSC", "IMAGEDESC ok\n"), s, "C:", "\\NO\\SUCH\\DIR");
    // The result counts as success although the colour file failed. A caller that needs the file
    // has to look at colorWritten.
    EXPECT_TRUE(r);
    EXPECT_FALSE(r.colorWritten);
    EXPECT_EQ(s.newImageName, "OK");
}

TEST(DescriptionWriter, WritesTheExample) {
    CColorTable t;
    SetExampleColors(t);
    // Holds values that would be noticed, so the text equals the example only if the writer stops
    // at the band count.
    t.Band(1) = Band(9, 9, 9, {3}, 0);  // slots past m_nbands are not written
    EXPECT_EQ(FormatDescription(ExampleHeader(), "MAIN", t), kExample);
}

TEST(DescriptionWriter, ADeepImageGivesItsFullCornersAndAsksForDeepMode) {
    CColorTable t;
    SetExampleColors(t);
    const FullCoordinates deep{"-0.7500000000000000000000000000000000001", "0.1",
                               "-0.7499999999999999999999999999999999999", "0.1000000000003"};
    const std::string text = FormatDescription(ExampleHeader(), "MAIN", t, &deep);
    const Description d = ParseDescriptionText(text);
    EXPECT_TRUE(d.errors.empty());
    EXPECT_TRUE(d.deep);
    // The upper left corner pairs the smallest X with the largest Y, because Y grows upwards. The
    // values are compared as text, so a digit lost in a floating-point type would show.
    EXPECT_EQ(d.ulx, deep.minX);
    EXPECT_EQ(d.uly, deep.maxY);
    EXPECT_EQ(d.lrx, deep.maxX);
    EXPECT_EQ(d.lry, deep.minY);
    // An 80-bit image's description is what it always was.
    EXPECT_EQ(FormatDescription(ExampleHeader(), "MAIN", t).find("MODE"), std::string::npos);
}

TEST(DescriptionWriter, OutOfRangeCodesAndBandEnds) {
    ImageHeader h = ExampleHeader();
    // With a limit of 0 and the second band starting at 0, an end one below either of them wraps
    // to 65535 in 16 bits, as both BAND lines below expect.
    h.limit = 0;
    CColorTable t;
    // Style 7 is written as PURE and direction 5 as REDTOBLUE. The red value 300 does not fit a
    // byte and is still written as it is.
    t.Range(0) = Range(7, 3, 5, {300, 1, 2}, {3, 4, 5});
    // An alternate value of 2 gives CONCATENATE, while the 1 in the next band gives ALTERNATE.
    t.Band(0) = Band(0, 1, 0, {0}, 2);
    t.Band(1) = Band(0, 1, 0, {0, 0}, 1);
    t.Band(1).nranges = 12;  // more than the list holds: the list's 8 entries
    t.SetNRanges(1);
    t.SetNBands(2);
    const std::string text = FormatDescription(h, "", t);
    EXPECT_NE(text.find("RANGE 0 3 PURE REDTOBLUE (300,1,2)-(3,4,5)\n"), std::string::npos);
    EXPECT_NE(text.find("BAND 0 65535 1 0 (0) CONCATENATE\n"), std::string::npos);
    EXPECT_NE(text.find("BAND 0 65535 1 0 (0,0,0,0,0,0,0,0) ALTERNATE\n"), std::string::npos);
    EXPECT_NE(text.find("ITER 0\n"), std::string::npos);
    // An empty name still gets its line, with the keyword and its blank.
    EXPECT_TRUE(text.ends_with("IMAGEDESC \n"));
}

TEST_F(DescriptionFiles, WriteThenReadReproducesTheImage) {
    ImageHeader h = ExampleHeader();
    h.limit = 1000;
    h.SetName("SPIRAL");
    CColorTable t;
    t.Range(0) = Range(HISSYM, 50, REDTOBLUE, {0, 10, 20}, {200, 210, 220});
    t.Range(1) = Range(RGB, 60, REDTOGREEN, {1, 2, 3}, {4, 5, 6});
    t.Range(2) = Range(PURE, 5, REDTOGREEN, {9, 9, 9}, {0, 0, 0});
    t.Band(0) = Band(0, 2, 1, {0, 1}, 1);
    t.Band(1) = Band(300, 1, 7, {2, 1, 0}, 0);
    t.SetNRanges(3);
    t.SetNBands(2);
    ASSERT_TRUE(WriteDescription("C:\\ZELTO\\SPIRAL.DSC", h, "SPIRAL", t));

    ComputeSetup s = Prefilled();
    ASSERT_TRUE(ParseDescription("C:\\ZELTO\\SPIRAL.DSC", s, "C:", "\\ZELTO"));
    // Coordinates are compared with the header's own text, so a round trip must not reformat or
    // round them.
    EXPECT_EQ(s.minXCoord, ImageHeader::FieldText(h.minXText, 32));
    EXPECT_EQ(s.maxYCoord, ImageHeader::FieldText(h.maxYText, 32));
    EXPECT_EQ(s.maxXCoord, ImageHeader::FieldText(h.maxXText, 32));
    EXPECT_EQ(s.minYCoord, ImageHeader::FieldText(h.minYText, 32));
    EXPECT_EQ(s.iterationDepth, "1000");
    EXPECT_EQ(s.horizontalSize, "640");
    EXPECT_EQ(s.verticalSize, "480");
    EXPECT_EQ(s.newImageName, "SPIRAL");

    CColorTable back;
    back.FromFileBytes(ColorFile("SPIRAL.CLR"));
    EXPECT_EQ(back.NRanges(), 3);
    EXPECT_EQ(back.NBands(), 2);
    // The text has no entry count; the reader adds up the lengths, 50 + 60 + 5.
    EXPECT_EQ(back.NEntries(), 115);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.Range(i), t.Range(i)) << i;
    for (int j = 0; j < 2; ++j)
        EXPECT_EQ(back.Band(j), t.Band(j)) << j;
    // The third band was not in the text, so it is filled in from the limit: 1000 - 1 = 999.
    EXPECT_EQ(back.Band(2), Band(999, 1, 0, {0}, 0));
}

TEST_F(DescriptionFiles, WriterThatCannotCreateItsFileReportsFalse) {
    CColorTable t;
    // The directory does not exist. The failure comes back as a return value, so the caller has to
    // test it.
    EXPECT_FALSE(WriteDescription("C:\\NO\\SUCH\\X.DSC", ExampleHeader(), "X", t));
}
