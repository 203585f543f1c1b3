// The data view's lines and where they are drawn.
#include "app/data_view.h"
#include "compute_fixture.h"

using namespace compute_testing;

// For gtest's messages: where and what.
void PrintTo(const DataLine& l, std::ostream* os) {
    *os << l.y << " \"" << l.text << "\"";
}

namespace {

// Compares the text lines and y positions DataViewLines produces with lists written out by hand,
// then checks in a real window that text is drawn at such positions. Header() supplies fixed image
// fields and kHead the thirteen lines they must give, so a change to one needs the same change in
// the other. The tests vary the colour table or a single header field and append or replace only
// the lines affected. Some tests pick lines by index, 9 for the total and 10 for the file format,
// so the order of kHead matters too.
ImageHeader Header() {
    ImageHeader h;
    ImageHeader::SetField(h.minXText, 32, "-2.000000000000000000000");
    ImageHeader::SetField(h.maxXText, 32, "1.000000000000000000000");
    ImageHeader::SetField(h.minYText, 32, "-1.125000000000000000000");
    ImageHeader::SetField(h.maxYText, 32, "1.125000000000000000000");
    h.right = 639;
    h.top = 479;
    h.limit = 256;
    h.minCount = 1;
    h.maxCount = 256;
    h.totalCount = 123456;
    return h;
}

// Uses the two paths that end kHead; a test with other paths cannot compare against kHead as a
// whole.
std::vector<DataLine> Lines(const ImageHeader& h, const CColorTable& t) {
    return DataViewLines(h, "C:\\ZELTO\\MAIN.ZIM", "C:\\ZELTO\\MAIN.CLR", t);
}

// Lines in a group are 15 apart and groups 20 apart, as in 55 to 75. The sizes are one more than
// the header's right and top: 639 shows as 640 and 479 as 480.
const std::vector<DataLine> kHead = {
    {10, "Complex lowerleft x:   -2.000000000000000000000"},
    {25, "Complex upperright x: 1.000000000000000000000"},
    {40, "Complex lowerleft y:   -1.125000000000000000000"},
    {55, "Complex upperright y: 1.125000000000000000000"},
    {75, "Image pixel width: 640"},
    {90, "Image pixel height: 480"},
    {110, "Iterations Computed: 256"},
    {125, "Minimum Iterations: 1"},
    {140, "Maximum Iterations: 256"},
    {160, "Total Iterations: 123456"},
    {180, "File Format Code: 0"},
    {200, "Path to image file: C:\\ZELTO\\MAIN.ZIM"},
    {215, "Path to color file: C:\\ZELTO\\MAIN.CLR"},
};

TEST(DataView, ADeepImageNamesItsCornersFileOnTheFormatLine) {
    const CColorTable t;
    std::vector<DataLine> lines =
        DataViewLines(Header(), "C:\\ZELTO\\D.ZIM", "C:\\ZELTO\\D.CLR", t, "C:\\ZELTO\\D.ZXY");
    // Guards the access to lines[10] here and the assignment to it below.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[10], (DataLine{180,
                                   "File Format Code: 0   Deep zoom: the full coordinates are "
                                   "in C:\\ZELTO\\D.ZXY"}));
    // Everything else as for any image.
    lines[10] = kHead[10];
    // The paths name D and not MAIN, so the comparison needs a second call without the corners
    // file instead of kHead.
    std::vector<DataLine> plain =
        DataViewLines(Header(), "C:\\ZELTO\\D.ZIM", "C:\\ZELTO\\D.CLR", t);
    EXPECT_EQ(lines, plain);
}

// Covers the full listing. The numbers are padded to fixed widths, four places for a band's start
// and three for colours and range lengths, so the spaces in the expected text count.
TEST(DataView, OneBandThreeRanges) {
    CColorTable t;
    t.SetNBands(1);
    t.Band(0) = {0, 1, 0, 2, {0, 1}, 0};
    t.SetNRanges(3);
    t.Range(0) = {HIS, 100, REDTOGREEN, {255, 0, 0}, {0, 0, 255}};
    t.Range(1) = {RGBSYM, 36, REDTOBLUE, {0, 0, 0}, {255, 255, 255}};
    t.Range(2) = {PURE, 5, 0, {1, 2, 3}, {4, 5, 6}};
    // The sum of the three range lengths, 100 + 36 + 5.
    t.SetNEntries(141);
    std::vector<DataLine> want = kHead;
    const std::vector<DataLine> tail = {
        {235, "Number of bands: 1"},
        {250, "Band 0 - start:    0 width: 1 ranges[2]: 0 1 concatenated"},
        {270, "Number of ranges: 3"},
        {285, "Range 0 - start: 255   0   0  end:   0   0 255 length: 100 style: 0 dir: 0"},
        {300, "Range 1 - start:   0   0   0  end: 255 255 255 length:  36 style: 3 dir: 1"},
        {315, "Range 2 - start:   1   2   3  end:   4   5   6 length:   5 style: 4 dir: 0"},
        {335, "Number of palette entries: 141"},
        {355, "Number of iterations: 16384"},
    };
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(Lines(Header(), t), want);
}

// The listing stops at the first count that is zero: without bands the two ranges are not even
// counted, and without ranges no palette lines follow. The band's last value picks the suffix, 0
// for concatenated and 1 for alternating; another value such as 7 gives none, nor does a band with
// a single range, even with a 1.
TEST(DataView, BandSuffixesAndEarlyEnds) {
    const struct {
        const char* label;
        int nbands;
        ColorBand band;
        int nranges;
        std::vector<DataLine> tail;
    } cases[] = {
        {"no bands", 0, {}, 2, {{235, "Number of bands: 0"}}},
        {"bands, no ranges",
         1,
         {12, 3, 0, 1, {4}, 1},
         0,
         {{235, "Number of bands: 1"},
          {250, "Band 0 - start:   12 width: 3 ranges[1]: 4"},
          {270, "Number of ranges: 0"}}},
        {"alternating",
         1,
         {0, 2, 1, 3, {0, 1, 0}, 1},
         0,
         {{235, "Number of bands: 1"},
          {250, "Band 0 - start:    0 width: 2 ranges[3]: 0 1 0 alternating"},
          {270, "Number of ranges: 0"}}},
        {"other mode",
         1,
         {0, 1, 0, 2, {0, 1}, 7},
         0,
         {{235, "Number of bands: 1"},
          {250, "Band 0 - start:    0 width: 1 ranges[2]: 0 1"},
          {270, "Number of ranges: 0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CColorTable t;
        t.SetNBands(static_cast<std::int16_t>(c.nbands));
        // Band 0 is filled in even for the row with no bands; the count alone decides what is
        // listed.
        t.Band(0) = c.band;
        t.SetNRanges(static_cast<std::int16_t>(c.nranges));
        std::vector<DataLine> want = kHead;
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Lines(Header(), t), want);
    }
}

// The unsigned 32-bit total is shown as a signed number: 2147483647 is the last to stay positive,
// 2147483648 turns into -2147483648 and 4294967295 into -1.
TEST(DataView, TotalsFrom2To31AreNegative) {
    CColorTable t;
    for (const auto& [total, text] :
         {std::pair<std::uint32_t, const char*>{2147483647u, "2147483647"},
          {2147483648u, "-2147483648"},
          {4294967295u, "-1"}}) {
        ImageHeader h = Header();
        h.totalCount = total;
        EXPECT_EQ(Lines(h, t)[9].text, std::string("Total Iterations: ") + text);
    }
}

class DataViewWindowTest : public ComputeTest {};

TEST_F(DataViewWindowTest, DrawsTheLinesOfTheDisplayedImage) {
    OpenMain();
    driver.ChooseMenu(*win, IDM_VIEWDATA);
    driver.ProcessEvents();
    // The text sits at x 10 on its lines, in the window text colour on the window colour.
    const std::uint32_t text =
        platform::ColorToIndex(platform::SysColor(platform::SysColorId::windowText));
    // True if a pixel of exactly the text colour lies in rows top to bottom - 1, within the first
    // 50 columns of the text. It shows that something is written there, not what.
    auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = 10; x < 60; ++x) {
                if (driver.RawPixel(*win, x, y) == text)
                    return true;
            }
        }
        return false;
    };
    // The lines are placed by their top edge, so one font height from a line's y covers its text.
    const int h = platform::Framebuffer::FontMetrics().height;
    EXPECT_TRUE(inked(10, 10 + h));
    EXPECT_TRUE(inked(250, 250 + h)) << "the band line";
    EXPECT_FALSE(inked(0, 10));
    // 480 is the client height OpenMain uses by default, so the rows from 400 to the bottom edge
    // must be free of text.
    EXPECT_FALSE(inked(400, 480)) << "nothing below the last line";
}

}  // namespace
