/*
 * Checks the texts of a set-up before a job is made of them and words the refusals. kFields drives
 * both: InvalidFields walks its rows, fetches each text through FieldText and tests it, while
 * InfoOf finds the row whose label or keyword and rule make up a message. Counts go through
 * ParseCount and coordinates through IsCoordinate; the two-argument DescriptionProblem repeats the
 * coordinate tests to tell which one failed. Nothing is kept between calls.
 */
#include "workflow/setup_check.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "compute/coordinates.h"
#include "image/image_file.h"
#include "image/image_header.h"
#include "interchange/description.h"

namespace {

// The rule text spells the limit out, so a changed constant stops the build here until the text
// follows.
static_assert(kMaxCoordinateChars == 8192, "the rule below names the limit");
constexpr const char* kCoordinateRule = "a number of at most 8192 characters";

// Rows stand in the order of the SetupField enumerators because InfoOf indexes by the enum value;
// the same order decides which problem FirstInvalidField reports.
constexpr SetupFieldInfo kFields[] = {
    {SetupField::name, "New Image Name", "IMAGEDESC", "1 to 11 letters, digits, _ or -"},
    {SetupField::depth, "Iteration Depth", "ITER", "a whole number from 1 to 65535"},
    {SetupField::width, "Horizontal Size", "WIDTH", "a whole number from 1 to 65535"},
    {SetupField::height, "Vertical Size", "HEIGHT", "a whole number from 1 to 32768"},
    {SetupField::minX, "Image Min Complex X-coord", "ULX", kCoordinateRule},
    {SetupField::maxX, "Image Max Complex X-coord", "LRX", kCoordinateRule},
    {SetupField::minY, "Image Min Complex Y-coord", "LRY", kCoordinateRule},
    {SetupField::maxY, "Image Max Complex Y-coord", "ULY", kCoordinateRule},
};

// The image's height goes into a signed 16-bit header field as height - 1.
constexpr unsigned kMaxHeight = 32768;

// A line break is not blank, so a text that ends in one is refused.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<unsigned> ParseCount(const std::string& text, unsigned max) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    unsigned long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        // Tested after each digit, so a long run of digits cannot overflow: with max 65535, value
        // is at most 655359 when the loop gives up.
        if (value > max)
            return std::nullopt;
    }
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // A blank text or a sign leaves digits at 0, and "12 3" stops at the 3.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    return static_cast<unsigned>(value);
}

bool IsCoordinate(const std::string& text) {
    // Longer texts than the header holds are for deep mode, which reads plain decimals.
    if (text.size() >= ImageHeader::kTextSize && !IsDecimalNumber(text))
        return false;
    long double v = 0;
    // %n stores the number of characters read and does not count in sscanf's result, so success is
    // 1.
    int used = 0;
    // Read as the set-up converts it; what follows the number must be blanks only.
    if (std::sscanf(text.c_str(), "%Lf%n", &v, &used) != 1)
        return false;
    for (std::size_t i = static_cast<std::size_t>(used); i < text.size(); ++i) {
        if (!IsBlank(text[i]))
            return false;
    }
    // %Lf also reads "inf" and "nan", which must not pass as coordinates.
    return std::isfinite(v);
}

// The reference points into s, so s must outlive it.
const std::string& FieldText(const ComputeSetup& s, SetupField field) {
    switch (field) {
        case SetupField::name:
            return s.newImageName;
        case SetupField::depth:
            return s.iterationDepth;
        case SetupField::width:
            return s.horizontalSize;
        case SetupField::height:
            return s.verticalSize;
        case SetupField::minX:
            return s.minXCoord;
        case SetupField::maxX:
            return s.maxXCoord;
        case SetupField::minY:
            return s.minYCoord;
        case SetupField::maxY:
            break;
    }
    return s.maxYCoord;
}

std::vector<SetupField> InvalidFields(const ComputeSetup& s) {
    std::vector<SetupField> bad;
    for (const SetupFieldInfo& f : kFields) {
        const std::string& text = FieldText(s, f.field);
        bool ok = false;
        switch (f.field) {
            case SetupField::name:
                ok = IsSafeImageName(text);
                break;
            case SetupField::depth:
                // value_or(0) lets an unreadable text fail the same test as a zero.
                ok = ParseCount(text, 65535).value_or(0) >= 1;
                break;
            case SetupField::width:
                ok = ParseCount(text, CImageFile::kMaxWidth).value_or(0) >= 1;
                break;
            case SetupField::height:
                ok = ParseCount(text, kMaxHeight).value_or(0) >= 1;
                break;
            default:
                ok = IsCoordinate(text);
                break;
        }
        if (!ok)
            bad.push_back(f.field);
    }
    return bad;
}

std::optional<SetupField> FirstInvalidField(const ComputeSetup& s) {
    const std::vector<SetupField> bad = InvalidFields(s);
    if (bad.empty())
        return std::nullopt;
    return bad.front();
}

const SetupFieldInfo& InfoOf(SetupField field) {
    return kFields[static_cast<int>(field)];
}

std::string DialogProblem(SetupField field) {
    const SetupFieldInfo& f = InfoOf(field);
    return std::string(f.label) + " must be " + f.rule;
}

std::string DescriptionProblem(SetupField field) {
    const SetupFieldInfo& f = InfoOf(field);
    return std::string(f.keyword) + " must be " + f.rule;
}

// Meant for a text that IsCoordinate refused: a good coordinate would still get a message here,
// the one about something after the number.
std::string DescriptionProblem(SetupField field, const std::string& text) {
    const SetupFieldInfo& f = InfoOf(field);
    const std::string keyword = f.keyword;
    if (field != SetupField::minX && field != SetupField::maxX && field != SetupField::minY &&
        field != SetupField::maxY)
        return DescriptionProblem(field);
    if (text.size() > kMaxCoordinateChars)
        return keyword + " must be at most " + std::to_string(kMaxCoordinateChars) +
               " characters long, not " + std::to_string(text.size());
    if (text.size() >= ImageHeader::kTextSize && !IsDecimalNumber(text))
        return keyword + " must be a decimal number when it is longer than " +
               std::to_string(ImageHeader::kTextSize - 1) + " characters";
    long double v = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%Lf%n", &v, &used) == 1) {
        // The value is finite, so what follows it is at fault: "12abc" reads as 12 with used at 2.
        if (std::isnan(v) == 0 && std::isinf(v) == 0)
            return keyword + " must be a number and nothing after it";
        // Quotes just the part read as the number: "nan xyz" is reported as nan.
        return keyword + " must be a finite number, not " + text.substr(0, std::size_t(used));
    }
    return keyword + " must be a number";
}
