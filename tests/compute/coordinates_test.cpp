// The full-precision corners of deep images and their file beside the image.
#include <gtest/gtest.h>

#include <string>

#include "compute/coordinates.h"
#include "compute/setup.h"

namespace {

// Checks the text side of full-precision corners in three stages: which strings count as decimal
// numbers, how four such strings survive being written to a file and parsed back, and when they
// agree with an image header. Corners stay strings throughout, so equality after a round trip
// means identical digits. Rounding happens only in the header comparison, where texts built from
// rounded corners stand in for a stored image.
TEST(CoordinatesTest, DecimalNumbersOfAnyLength) {
    const std::string digits2000 = "-0." + std::string(1999, '7') + "1";
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {"0", true},
        {" -1.25 ", true},
        {"+.5", true},
        {"5.", true},
        {"1e-300", true},
        {"-0.75E+2", true},
        {digits2000, true},
        {std::string(kMaxCoordinateChars, '1'), true},
        {std::string(kMaxCoordinateChars + 1, '1'), false},
        {"", false},
        {".", false},
        {"-", false},
        {"1e", false},
        {"1e-1234567890", false},  // no exponent reaches that far
        {"0x1p-3", false},
        {"nan", false},
        {"inf", false},
        {"1.2.3", false},
        {"1 2", false},
        {"1e5x", false},
    };
    // Some texts run to thousands of characters, so a failure prints just the first 40.
    for (const auto& c : cases)
        EXPECT_EQ(IsDecimalNumber(c.text), c.ok) << c.text.substr(0, 40);
}

TEST(CoordinatesTest, FileRoundTripsAndDamagedFilesAreRefused) {
    const FullCoordinates c{"-0." + std::string(2000, '3'), "0.1", "-0.2", "0.100000000001"};
    const std::string text = FormatCoordinatesFile(c);
    EXPECT_EQ(ParseCoordinatesFile(text), c);
    // The same file with CR LF line ends must parse to equal corners, with no stray CR left in a
    // number.
    std::string crlf;
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(ParseCoordinatesFile(crlf), c);

    // Each text after the empty one departs in one way from the title line followed by ULX, ULY,
    // LRX and LRY.
    const std::string damaged[] = {
        "",
        "ZELTO COORDINATES\nULX -0.5\nULY 0.1\nLRX -0.2\n",             // a corner missing
        "ZELTO COORDINATES\nULY 0.1\nULX -0.5\nLRX -0.2\nLRY 0.0\n",    // out of order
        "ZELTO COORDINATES\nULX -0.5\nULY 0.1\nLRX nan\nLRY 0.0\n",     // no number
        "COORDINATES\nULX -0.5\nULY 0.1\nLRX -0.2\nLRY 0.0\n",          // not this file
        "ZELTO COORDINATES\nULX -0.5\nULY 0.1\nLRX -0.2\nLRY 0.0 1\n",  // text after it
    };
    for (const std::string& d : damaged)
        EXPECT_FALSE(ParseCoordinatesFile(d).has_value()) << d;
}

TEST(CoordinatesTest, CornersBelongToAHeaderOnlyWhenTheyRoundToItsTexts) {
    const FullCoordinates c{"-0.74364388703715870475200000001", "0.13182590420531197049",
                            "-0.74364388703715870465200000001", "0.13182590420531197057"};
    // The header texts come from c itself, so they match although c has more digits than they
    // keep. Moving maxY from ...7057 to ...7157, a shift of 1e-18, must already break the match.
    ImageHeader h;
    FormatCoordinate(h.minXText, RoundedCoordinate(c.minX));
    FormatCoordinate(h.minYText, RoundedCoordinate(c.minY));
    FormatCoordinate(h.maxXText, RoundedCoordinate(c.maxX));
    FormatCoordinate(h.maxYText, RoundedCoordinate(c.maxY));
    EXPECT_TRUE(MatchesHeader(c, h));
    FullCoordinates moved = c;
    moved.maxY = "0.13182590420531197157";
    EXPECT_FALSE(MatchesHeader(moved, h));
}

}  // namespace
