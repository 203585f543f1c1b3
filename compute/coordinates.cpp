/*
 * Keeps an image's full-precision corners in a small text file beside it. Writing formats the four
 * texts as they are given and swaps the new file in by rename. Reading limits the size, parses
 * strictly line by line, then accepts the corners only if they round to the header's own texts.
 * Each failed step of a read gives the same empty result, so a caller cannot tell an absent file
 * from a mismatched one.
 */
#include "compute/coordinates.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "compute/deep_mpfr.h"
#include "compute/setup.h"
#include "image/paths.h"
#include "platform/file.h"

const std::string theCoordinatesExt = "ZXY";

namespace {

constexpr std::string_view kFirstLine = "ZELTO COORDINATES";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Narrows the range [a, b) from both ends; text of blanks alone gives an empty string. A carriage
// return is not a blank here, so the parser strips it separately.
std::string TrimBlanks(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && IsBlank(text[a]))
        ++a;
    while (b > a && IsBlank(text[b - 1]))
        --b;
    return std::string(text.substr(a, b - a));
}

// Walks one index over sign, digits, point and exponent, and accepts only if it ends exactly at
// the end of the text. The length limit applies before trimming, so outer blanks count towards it.
bool IsDecimalNumber(std::string_view text) {
    if (text.size() > kMaxCoordinateChars)
        return false;
    const std::string t = TrimBlanks(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." fails.
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i]))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        // Leading zeros count as well: "1e0000000001" has ten exponent digits and is refused,
        // though its value is 10.
        std::size_t exponent = 0;
        while (i < t.size() && IsDigit(t[i]))
            ++i, ++exponent;
        // An exponent past any reach is refused as a number at all.
        if (exponent == 0 || exponent > 9)
            return false;
    }
    return i == t.size();
}

std::string FormatCoordinatesFile(const FullCoordinates& c) {
    return std::string(kFirstLine) + "\nULX " + c.minX + "\nULY " + c.maxY + "\nLRX " + c.maxX +
           "\nLRY " + c.minY + "\n";
}

std::optional<FullCoordinates> ParseCoordinatesFile(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (TrimBlanks(line) != kFirstLine)
        return std::nullopt;
    FullCoordinates c;
    // Paired by index with the keywords below, in the order FormatCoordinatesFile writes them;
    // changing one order alone would make written files unreadable or swap corners.
    std::string* const fields[] = {&c.minX, &c.maxY, &c.maxX, &c.minY};
    const char* const keywords[] = {"ULX", "ULY", "LRX", "LRY"};
    for (int k = 0; k < 4; ++k) {
        if (!std::getline(in, line))
            return std::nullopt;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The space is part of the match, so "ULX1.5" is refused. A line shorter than the keyword
        // also fails to match, which keeps the substr below in range.
        const std::string keyword = std::string(keywords[k]) + " ";
        if (line.compare(0, keyword.size(), keyword) != 0)
            return std::nullopt;
        *fields[k] = TrimBlanks(std::string_view(line).substr(keyword.size()));
        if (!IsDecimalNumber(*fields[k]))
            return std::nullopt;
    }
    return c;
}

long double RoundedCoordinate(const std::string& text) {
    return std::strtold(text.c_str(), nullptr);
}

// Two texts that differ only in the 40th digit round to the same long double, so the comparison is
// made in MPFR first. If either text fails to parse there, both fall back to long double.
bool CoordinateBelow(const std::string& a, const std::string& b) {
    // Enough bits for every digit of either text keeps distinct decimals apart.
    const mpfr_prec_t bits = std::max(deep::TextBits(a), deep::TextBits(b));
    deep::Real x(bits), y(bits);
    if (deep::ParseReal(a, x) && deep::ParseReal(b, y))
        return mpfr_less_p(x.get(), y.get()) != 0;
    return RoundedCoordinate(a) < RoundedCoordinate(b);
}

bool MatchesHeader(const FullCoordinates& c, const ImageHeader& h) {
    auto same = [](const std::string& full, const char* field) {
        char text[ImageHeader::kTextSize] = {};
        FormatCoordinate(text, RoundedCoordinate(full));
        return ImageHeader::FieldText(text, ImageHeader::kTextSize) ==
               ImageHeader::FieldText(field, ImageHeader::kTextSize);
    };
    return same(c.minX, h.minXText) && same(c.minY, h.minYText) && same(c.maxX, h.maxXText) &&
           same(c.maxY, h.maxYText);
}

// Only the extension changes, so images that differ in nothing else share one coordinates file.
std::string CoordinatesPathOf(std::string_view imagePath) {
    const PathParts p = SplitPath(imagePath);
    return MakePath(p.drive, p.dir, p.base, theCoordinatesExt);
}

std::optional<FullCoordinates> ReadCoordinatesOf(std::string_view imagePath,
                                                 const ImageHeader& header) {
    // Four corners of the longest texts and their keywords.
    constexpr std::size_t kMaxBytes = 4 * (kMaxCoordinateChars + 8) + 32;
    // The extra byte reveals an oversized file: the limit is 4 * 8200 + 32 = 32832, so a read that
    // fills all 32833 bytes is refused.
    std::string text(kMaxBytes + 1, '\0');
    try {
        platform::File in;
        if (!in.Open(CoordinatesPathOf(imagePath), platform::File::modeRead))
            return std::nullopt;
        text.resize(in.Read(text.data(), text.size()));
    } catch (const platform::FileException&) {
        return std::nullopt;
    }
    if (text.size() > kMaxBytes)
        return std::nullopt;
    std::optional<FullCoordinates> c = ParseCoordinatesFile(text);
    if (!c || !MatchesHeader(*c, header))
        return std::nullopt;
    return c;
}

bool WriteCoordinatesOf(std::string_view imagePath, const FullCoordinates& coordinates,
                        int* osError) {
    const std::string path = CoordinatesPathOf(imagePath);
    const std::string text = FormatCoordinatesFile(coordinates);
    // A name of this process's own, written as every file is (never through a link), then
    // renamed over the old one: a reader sees the old corners or the new, never half of them.
    const std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
    try {
        platform::File out;
        if (!out.Open(temp, platform::File::modeWrite | platform::File::modeCreate, osError))
            return false;
        out.Write(text.data(), text.size());
        // Closed before the rename, so an exception from here reaches the handler while the old
        // file is still in place.
        out.Close();
        platform::File::Replace(temp, path);
        return true;
    } catch (const platform::FileException& e) {
        if (osError)
            *osError = e.OsError();
        // The first error is already stored, so a failed cleanup is swallowed and does not replace
        // it.
        try {
            platform::File::Remove(temp);
        } catch (const platform::FileException&) {
        }
        return false;
    }
}

bool RemoveCoordinatesOf(std::string_view imagePath, int* osError) {
    const std::string path = CoordinatesPathOf(imagePath);
    // No file to remove counts as success and leaves osError untouched.
    if (!platform::File::Exists(path))
        return true;
    try {
        platform::File::Remove(path);
        return true;
    } catch (const platform::FileException& e) {
        if (osError)
            *osError = e.OsError();
        return false;
    }
}
