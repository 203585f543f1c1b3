/*
 * Turns description text into a Description, applies that to a compute setup and a colour file,
 * and writes the same kind of text for an existing image. In the parser, bytes pass through Feed,
 * FeedText and Put, which gathers them into pieces, to Line, which picks a branch by the first
 * word and fills m_desc; Finish must follow, as it flushes what is pending and hands the result
 * out. Bad lines are collected, not thrown. ApplyDescription does not consult them, so a caller
 * who wants to turn such a file down asks DescriptionRefusal first.
 */
#include "interchange/description.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "image/paths.h"
#include "platform/file.h"
#include "platform/format.h"

namespace {

using platform::Format;

// Fields of a 255-character piece never exceed it, so these buffers cannot overflow.
constexpr std::size_t kField = 256;
using Field = char[kField];

// atoi without its undefined overflow: strtol saturates, the cast to 16 bits wraps.
std::uint16_t AtoiWord(const char* text) {
    // "65537" comes out as 1, "-1" as 65535, and text that does not start with a number as 0.
    return static_cast<std::uint16_t>(std::strtol(text, nullptr, 10));
}

// The numbers of a field split at any of the separators, as strtok finds them.
template <std::size_t N>
int SplitNumbers(const char* field, const char* separators, std::array<std::uint16_t, N>& out) {
    // A run of separators counts as one: "(255,0,0)-(0,0,255)" split at " \t()-," gives 255, 0, 0,
    // 0, 0, 255. With '-' among the separators a minus sign is lost. Elements past the returned
    // count are not touched, so callers pass an array that is already zeroed.
    int n = 0;
    const char* p = field;
    while (*p && n < static_cast<int>(N)) {
        p += std::strspn(p, separators);
        if (!*p)
            break;
        const std::size_t len = std::strcspn(p, separators);
        std::string token(p, len);
        out[static_cast<std::size_t>(n++)] = AtoiWord(token.c_str());
        p += len;
    }
    return n;
}

std::uint16_t StyleCode(std::string_view word) {
    // Words must match in case too: "rgb" is an unknown word.
    if (word == "HIS")
        return HIS;
    if (word == "HISSYM")
        return HISSYM;
    if (word == "RGB")
        return RGB;
    if (word == "RGBSYM")
        return RGBSYM;
    return PURE;  // also for unknown words: PURE uses the start colour only
}

std::uint16_t DirCode(std::string_view word) {
    // Any other word, a missing one included, means REDTOGREEN.
    return word == "REDTOBLUE" ? REDTOBLUE : REDTOGREEN;
}

const char* StyleWord(std::uint16_t style) {
    // Indexed by the style code, so the words must stay in the numeric order of the codes, with
    // PURE last. A code above PURE is written as PURE instead of reading past the array.
    static constexpr const char* kWords[] = {"HIS", "HISSYM", "RGB", "RGBSYM", "PURE"};
    return style <= PURE ? kWords[style] : "PURE";
}

// The keyword and then a blank or a tab.
bool StartsWith(const char* line, std::string_view keyword) {
    // The comparison must come first: it proves the line is at least as long as the keyword, so
    // the character after it can be read, be it the closing NUL. "ITERATIONS 5" is thus no ITER
    // line, nor is a keyword with nothing behind it.
    return std::strncmp(line, keyword.data(), keyword.size()) == 0 &&
           (line[keyword.size()] == ' ' || line[keyword.size()] == '\t');
}

// The first `max` pieces of a field split at any of the separators.
std::vector<std::string> Pieces(const char* field, const char* separators, std::size_t max) {
    std::vector<std::string> out;
    const char* p = field;
    while (*p && out.size() < max) {
        p += std::strspn(p, separators);
        if (!*p)
            break;
        const std::size_t len = std::strcspn(p, separators);
        out.emplace_back(p, len);
        p += len;
    }
    return out;
}

// The fields of a line as "%s" reads them: the runs between white space.
std::vector<std::string> Fields(const char* line) {
    return Pieces(line, " \t\n\r\v\f", std::numeric_limits<std::size_t>::max());
}

// Digits only, at most max.
bool IsWholeNumber(const std::string& text, long max) {
    // Nine digits at most keep the number within a 32-bit long. A sign fails the digit test, so
    // "-5" and "+5" are both refused.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::strtol(text.c_str(), nullptr, 10) <= max;
}

// A field in a message, anything unprintable escaped and cut after 40 characters.
std::string Printable(std::string_view text) {
    std::string out;
    // The cut counts input bytes, before escaping, so 40 unprintable ones grow to 160 characters.
    // The unsigned type keeps each escape at two hex digits.
    for (unsigned char c : text.substr(0, 40)) {
        if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else
            out += Format("\\x%02x", unsigned{c});
    }
    if (text.size() > 40)
        out += "...";
    return out;
}

constexpr long kMaxRangeLength = 32767;

std::string ToUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

std::vector<std::string> Description::MissingValueKeywords() const {
    // A keyword that came without a number is not missing: the parser has stored "0" for it.
    std::vector<std::string> missing;
    const std::pair<const char*, const std::optional<std::string>*> fields[] = {
        {"ULX", &ulx},   {"ULY", &uly},     {"LRX", &lrx},       {"LRY", &lry},
        {"ITER", &iter}, {"WIDTH", &width}, {"HEIGHT", &height},
    };
    for (const auto& [keyword, value] : fields) {
        if (!value->has_value())
            missing.emplace_back(keyword);
    }
    return missing;
}

void DescriptionParser::Feed(std::string_view bytes) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // The mark may be split over several calls, so its bytes wait in m_head until they either
    // complete it and are dropped, or differ from it and go on as text. With EF BB 41 the third
    // byte differs and all three are passed on.
    while (m_checkBom && !bytes.empty()) {
        m_head += bytes.front();
        bytes.remove_prefix(1);
        if (m_head == kBom) {
            m_head.clear();
            m_checkBom = false;
        } else if (kBom.substr(0, m_head.size()) != m_head) {
            m_checkBom = false;
            FeedText(std::exchange(m_head, {}));
        }
    }
    FeedText(bytes);
}

void DescriptionParser::FeedText(std::string_view bytes) {
    for (char c : bytes) {
        // CR, LF and CRLF each end one line.
        if (c == '\n' && std::exchange(m_afterCr, false))
            continue;
        m_afterCr = c == '\r';
        Put(m_afterCr ? '\n' : c);
    }
}

namespace {

// Coordinate lines are read whole, however long their numbers are.
bool IsCoordinateLine(const std::string& piece) {
    return StartsWith(piece.c_str(), "ULX") || StartsWith(piece.c_str(), "ULY") ||
           StartsWith(piece.c_str(), "LRX") || StartsWith(piece.c_str(), "LRY");
}

}  // namespace

void DescriptionParser::Put(char c) {
    // A line that outgrows kLinePiece is handed to Line in pieces, each treated as a line of its
    // own. Coordinate lines get the larger kCoordinateLine instead. The keyword is tested once,
    // when the piece is exactly kLinePiece long; a piece longer than that can only be a coordinate
    // line, so the size alone decides from then on.
    m_piece += c;
    const bool longLine =
        m_piece.size() > kLinePiece || (m_piece.size() == kLinePiece && IsCoordinateLine(m_piece));
    const std::size_t cut = longLine ? kCoordinateLine : kLinePiece;
    if (c == '\n' || m_piece.size() == cut) {
        Line(m_piece);
        m_piece.clear();
        // Counted after Line has run, so that its messages carry the number of the line they are
        // about, and not at a cut, so the pieces of one long line share a number.
        if (c == '\n')
            ++m_line;
    }
}

Description DescriptionParser::Finish() {
    // Text that ends while it still looks like the start of a byte order mark is flushed as
    // ordinary text. This must precede the flush of m_piece, which these bytes may join.
    if (m_checkBom) {
        m_checkBom = false;
        FeedText(std::exchange(m_head, {}));
    }
    if (!m_piece.empty()) {
        Line(m_piece);
        m_piece.clear();
    }
    Description done = std::move(m_desc);
    // A moved-from object has no dependable content, so a fresh one is set. With the other members
    // reset, the parser can be fed a new text.
    m_desc = Description{};
    m_afterCr = false;
    m_checkBom = true;
    m_line = 1;
    return done;
}

void DescriptionParser::Refuse(std::string reason) {
    // A file of nothing but bad lines need not be listed whole.
    constexpr std::size_t kMaxErrors = 20;
    // Later errors are dropped, so the size of the list is not the number of bad lines.
    if (m_desc.errors.size() < kMaxErrors)
        m_desc.errors.push_back({m_line, std::move(reason)});
}

void DescriptionParser::Line(const std::string& piece) {
    // The run-time's string functions end the line at a NUL.
    const char* line = piece.c_str();
    // A line that matches no branch below is passed over without an error, and so is one with a
    // blank before its keyword. The values stay text here, which keeps each digit of a long
    // coordinate.
    Description& d = m_desc;
    auto fields = [&] { return Fields(line); };

    const std::pair<std::string_view, std::optional<std::string>*> values[] = {
        {"ULX", &d.ulx},   {"ULY", &d.uly},     {"LRX", &d.lrx},       {"LRY", &d.lry},
        {"ITER", &d.iter}, {"WIDTH", &d.width}, {"HEIGHT", &d.height},
    };
    for (const auto& [keyword, target] : values) {
        if (StartsWith(line, keyword)) {
            d.hasFieldLine = true;
            const std::vector<std::string> f = fields();
            // A keyword without its number reads as 0, as every missing number does.
            *target = f.size() > 1 ? f[1] : std::string("0");
            const std::string name(keyword);
            // When a keyword is repeated, the last value and its line number count, but its place
            // in the order remains that of the first.
            if (std::find(d.valueOrder.begin(), d.valueOrder.end(), name) == d.valueOrder.end())
                d.valueOrder.push_back(name);
            d.valueLine[name] = m_line;
            return;
        }
    }

    if (StartsWith(line, "RANGE")) {
        d.hasFieldLine = true;
        // Tested before anything is read, so a surplus line is counted but not checked for errors.
        if (d.nranges == CColorTable::kMaxRanges) {
            ++d.droppedRanges;
            return;
        }
        const std::vector<std::string> f = fields();
        Field key = "", style = "", dir = "", colours = "";
        unsigned short index = 0, length = 0;
        // Scanning stops at the first field that does not fit and the rest keep their presets:
        // "RANGE 0 100" gives length 100, style PURE, REDTOGREEN and black. The colours are one
        // field and may hold no blank; in "(255,0,0) - (0,0,255)" the end colour would stay 0.
        std::sscanf(line, "%255s %hu %hu %255s %255s %255s ", key, &index, &length, style, dir,
                    colours);
        // The table stores a length as a signed 16-bit number: "-5" would wrap to 65531 and
        // 40000 turn negative, a range no later load keeps.
        if (f.size() > 2 && !IsWholeNumber(f[2], kMaxRangeLength)) {
            Refuse("RANGE length \"" + Printable(f[2]) + "\" is not a whole number from 0 to " +
                   std::to_string(kMaxRangeLength));
        }
        // The slot is the line's place among the RANGE lines; the number after the keyword does
        // not choose it. A refused range still takes its slot, so the ranges after it keep the
        // numbers that BAND lists use.
        ColorRange& r = d.ranges[static_cast<std::size_t>(d.nranges++)];
        r = ColorRange{};
        r.length = static_cast<std::int16_t>(length);
        r.style = StyleCode(style);
        r.dir = DirCode(dir);
        std::array<std::uint16_t, 6> rgb{};
        SplitNumbers(colours, " \t()-,", rgb);
        r.start = {rgb[0], rgb[1], rgb[2]};
        r.end = {rgb[3], rgb[4], rgb[5]};
        // The total is held in 16 bits: three ranges of 30000 give 24464.
        d.nentries = static_cast<std::uint16_t>(d.nentries + length);
        return;
    }

    if (StartsWith(line, "BAND")) {
        d.hasFieldLine = true;
        if (d.nbands == CColorTable::kMaxBands) {
            ++d.droppedBands;
            return;
        }
        Field key = "", list = "", mode = "";
        unsigned short start = 0, last = 0, width = 0, offset = 0;
        // The second number is scanned to reach the fields behind it and is not stored;
        // FormatDescription works it out anew from the next band. "BAND 0 99 10 5 (0,1) ALTERNATE"
        // gives start 0, width 10, offset 5, ranges 0 and 1, and alternate 1.
        std::sscanf(line, "%255s %hu %hu %hu %hu %255s %255s ", key, &start, &last, &width, &offset,
                    list, mode);
        ColorBand& b = d.bands[static_cast<std::size_t>(d.nbands++)];
        b = ColorBand{};
        b.start = start;
        b.width = width;
        b.offset = offset;
        // The count is what the list held, 0 when there is none; numbers beyond the size of
        // b.ranges are left out.
        b.nranges = static_cast<std::int16_t>(SplitNumbers(list, " \t,()", b.ranges));
        b.alternate = std::strcmp(mode, "ALTERNATE") == 0 ? 1 : 0;
        // Only the eight range slots exist: a list naming another is no colouring.
        for (const std::string& n : Pieces(list, " \t,()", ColorBand::kMaxRanges)) {
            // The text is tested, not the converted number, because 65536 would have wrapped to 0
            // and passed for a slot.
            if (!IsWholeNumber(n, CColorTable::kMaxRanges - 1)) {
                Refuse("BAND range number \"" + Printable(n) +
                       "\" is not one of the range slots 0 to " +
                       std::to_string(CColorTable::kMaxRanges - 1));
                // One error is enough for a line.
                break;
            }
        }
        return;
    }

    if (StartsWith(line, "MODE")) {
        d.hasFieldLine = true;
        const std::vector<std::string> f = fields();
        const std::string mode = f.size() > 1 ? f[1] : std::string();
        // Only one mode is asked for by name; any other word is no request to guess at.
        if (mode == "DEEP" && f.size() == 2)
            d.deep = true;
        else
            Refuse("MODE \"" + Printable(mode) +
                   "\" is not DEEP, the one mode a description asks for");
        return;
    }

    if (StartsWith(line, "IMAGEDESC")) {
        d.hasFieldLine = true;
        const std::vector<std::string> f = fields();
        // May be empty, when just blanks follow the keyword; DescriptionImageName then falls back
        // on its default. Which characters a name may have is decided there, not here.
        d.name = f.size() > 1 ? f[1] : std::string();
        d.nameLine = m_line;
        // The name is one word: "my image" must not compute an image MY.
        if (f.size() > 2) {
            std::string all;
            for (std::size_t i = 1; i < f.size(); ++i)
                all += (i > 1 ? " " : "") + f[i];
            Refuse("IMAGEDESC name \"" + Printable(all) + "\" holds a blank; a name is one word");
        }
    }
}

Description ParseDescriptionText(std::string_view text) {
    DescriptionParser parser;
    const bool truncated = text.size() > kMaxDescriptionBytes;
    parser.Feed(text.substr(0, kMaxDescriptionBytes));
    Description d = parser.Finish();
    // Set after Finish, since the parser sees just the cut text. A text of exactly
    // kMaxDescriptionBytes is not truncated.
    d.truncated = truncated;
    return d;
}

std::vector<DescriptionLineError> DescriptionRefusal(const Description& desc) {
    if (!desc.hasFieldLine) {
        return {{0,
                 "no line starts with a description keyword (ULX, ULY, LRX, LRY, ITER, "
                 "WIDTH, HEIGHT, RANGE, BAND, IMAGEDESC): this is no description file"}};
    }
    return desc.errors;
}

std::string LineErrorText(const DescriptionLineError& error) {
    return error.line > 0 ? Format("line %d: %s", error.line, error.reason.c_str()) : error.reason;
}

std::string LinePrefix(const Description& desc, std::string_view keyword) {
    // Stays 0 for a keyword that never appeared, which gives an empty prefix, so the caller can
    // put the result before a message without a test.
    int line = 0;
    if (keyword == "IMAGEDESC") {
        line = desc.nameLine;
    } else if (const auto it = desc.valueLine.find(std::string(keyword));
               it != desc.valueLine.end()) {
        line = it->second;
    }
    return line > 0 ? Format("line %d: ", line) : std::string();
}

std::optional<Description> ReadDescriptionFile(std::string_view dosPath, int* openError) {
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeRead, openError))
        return std::nullopt;
    // A read that fails after the open also gives no value, but leaves openError as Open set it.
    return ReadDescription(file);
}

// Uses the file up: both ways out call Abort on it, so the caller should not read on.
std::optional<Description> ReadDescription(platform::File& file) {
    DescriptionParser parser;
    std::size_t total = 0;
    bool truncated = false;
    try {
        char buf[4096];
        while (true) {
            const std::size_t got = file.Read(buf, sizeof buf);
            if (got == 0)
                break;
            // Keeps the total from passing the limit, so the subtraction cannot wrap below zero.
            const std::size_t take = std::min(got, kMaxDescriptionBytes - total);
            parser.Feed(std::string_view(buf, take));
            total += take;
            if (total == kMaxDescriptionBytes) {
                // At the limit one more byte is asked for, to tell a file that ends right there
                // from a longer one. It may overwrite buf, as the parser has already taken those
                // bytes.
                truncated = file.Read(buf, 1) != 0 || take < got;
                break;
            }
        }
    } catch (const platform::FileException&) {
        // A directory, or a device that fails: no description to be had.
        file.Abort();
        return std::nullopt;
    }
    file.Abort();
    Description d = parser.Finish();
    d.truncated = truncated;
    return d;
}

bool IsSafeImageName(std::string_view name) {
    if (name.empty() || name.size() > 11)
        return false;
    // Narrower than IsPlainBaseName: it lists what is allowed, so blanks, wildcards and bytes from
    // 0x80 up fail.
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::string> DescriptionImageName(const Description& desc) {
    // No name and an empty name give "TEMP"; no value is returned just for a name that is present
    // and unfit. "mandel-1" becomes "MANDEL-1".
    if (!desc.name || desc.name->empty())
        return std::string("TEMP");
    if (!IsSafeImageName(*desc.name))
        return std::nullopt;
    return ToUpper(*desc.name);
}

void DescriptionColors(const Description& desc, std::string_view iterationDepth,
                       CColorTable& table) {
    // Each slot is written, the unused ones too, so nothing of the table's former content shows
    // through.
    for (int i = 0; i < CColorTable::kMaxRanges; ++i)
        table.Range(i) = i < desc.nranges ? desc.ranges[static_cast<std::size_t>(i)] : ColorRange{};
    const std::string depth(iterationDepth);
    // A depth of "1000" puts the unused bands at 999; "0" or an empty text wraps to 65535.
    const auto freeStart = static_cast<std::uint16_t>(AtoiWord(depth.c_str()) - 1);
    for (int j = 0; j < CColorTable::kMaxBands; ++j) {
        if (j < desc.nbands) {
            table.Band(j) = desc.bands[static_cast<std::size_t>(j)];
            continue;
        }
        ColorBand free;
        free.start = freeStart;
        free.width = 1;
        free.nranges = 1;
        table.Band(j) = free;
    }
    table.SetNRanges(static_cast<std::int16_t>(desc.nranges));
    table.SetNBands(static_cast<std::int16_t>(desc.nbands));
    table.SetNEntries(desc.nentries);
    table.SetIterations(CColorTable::kMaxIterations);
}

void ApplyDescriptionFields(const Description& desc, ComputeSetup& setup) {
    // The upper left corner holds the smallest x and the largest y, hence ULY goes to maxYCoord
    // and LRY to minYCoord. A value the description lacks leaves the setup's own in place.
    const std::pair<const std::optional<std::string>*, std::string*> fields[] = {
        {&desc.ulx, &setup.minXCoord},       {&desc.uly, &setup.maxYCoord},
        {&desc.lrx, &setup.maxXCoord},       {&desc.lry, &setup.minYCoord},
        {&desc.iter, &setup.iterationDepth}, {&desc.width, &setup.horizontalSize},
        {&desc.height, &setup.verticalSize},
    };
    for (const auto& [value, target] : fields) {
        if (value->has_value())
            *target = **value;
    }
    // The flag is just ever set here: a description without MODE DEEP does not clear it.
    if (desc.deep)
        setup.deepBox = 1;
}

DescriptionResult ApplyDescription(const Description& desc, ComputeSetup& setup,
                                   std::string_view colorDrive, std::string_view colorDir) {
    DescriptionResult result;
    // Settled before anything is changed, so an unfit name leaves both the setup and the colour
    // file as they were.
    const std::optional<std::string> name = DescriptionImageName(desc);
    if (!name) {
        result.status = DescriptionResult::Status::kUnsafeName;
        // There is a name to read here, since a missing one would have become "TEMP".
        result.name = *desc.name;
        return result;
    }
    ApplyDescriptionFields(desc, setup);
    setup.newImageName = *name;
    setup.initialColoring = *name;
    result.name = *name;

    CColorTable table(CColorTable::kMaxIterations);
    // Must follow ApplyDescriptionFields: the depth is then the description's ITER, or the setup's
    // own where there is none.
    DescriptionColors(desc, setup.iterationDepth, table);
    result.colorPath = MakePath(colorDrive, colorDir, *name, theColorExt);
    // A failed write does not alter the status, and the setup stays changed; the caller has to
    // look at colorWritten.
    result.colorWritten = WriteColorFile(result.colorPath, table, &result.colorError);
    return result;
}

DescriptionResult ParseDescription(std::string_view dosPath, ComputeSetup& setup,
                                   std::string_view colorDrive, std::string_view colorDir) {
    std::optional<Description> desc = ReadDescriptionFile(dosPath);
    if (!desc) {
        DescriptionResult result;
        // Also the answer when the file opened but could not be read.
        result.status = DescriptionResult::Status::kCannotOpen;
        return result;
    }
    return ApplyDescription(*desc, setup, colorDrive, colorDir);
}

std::string FormatDescription(const ImageHeader& header, std::string_view baseName,
                              const CColorTable& table, const FullCoordinates* deep) {
    auto text = [](const char* field) {
        return ImageHeader::FieldText(field, ImageHeader::kTextSize);
    };
    std::string out;
    // In deep mode the coordinates come from the full texts in place of the header's fixed-size
    // fields. The corners are paired as in ApplyDescriptionFields, so the text reads back to the
    // same region.
    out += "ULX " + (deep ? deep->minX : text(header.minXText)) + "\n";
    out += "ULY " + (deep ? deep->maxY : text(header.maxYText)) + "\n";
    out += "LRX " + (deep ? deep->maxX : text(header.maxXText)) + "\n";
    out += "LRY " + (deep ? deep->minY : text(header.minYText)) + "\n";
    // Computed in deep mode, computed so again, also where its region alone would not ask it.
    if (deep)
        out += "MODE DEEP\n";
    out += Format("ITER %u\n", unsigned{header.limit});
    out += Format("WIDTH %u\n", header.Width());
    out += Format("HEIGHT %u\n", header.Height());

    // Limits the table's own count to the slots that exist, so that no index leaves them.
    const int nranges = std::clamp<int>(table.NRanges(), 0, CColorTable::kMaxRanges);
    for (int r = 0; r < nranges; ++r) {
        const ColorRange& c = table.Range(r);
        // The colours are written without a blank, because the parser scans them as one field.
        out += Format("RANGE %d %d %s %s (%d,%d,%d)-(%d,%d,%d)\n", r, int{c.length},
                      StyleWord(c.style), c.dir == REDTOGREEN ? "REDTOGREEN" : "REDTOBLUE",
                      int{c.start.red}, int{c.start.green}, int{c.start.blue}, int{c.end.red},
                      int{c.end.green}, int{c.end.blue});
    }

    const int nbands = std::clamp<int>(table.NBands(), 0, CColorTable::kMaxBands);
    for (int b = 0; b < nbands; ++b) {
        const ColorBand& band = table.Band(b);
        // The counts are 16-bit: a next band at 0, or a limit of 0, gives 65535.
        const std::uint16_t next = b + 1 < nbands ? table.Band(b + 1).start : header.limit;
        // A band ends just before the next starts, and the last one before the limit: starts 0 and
        // 100 with limit 1000 give 0 to 99 and 100 to 999.
        const auto last = static_cast<std::uint16_t>(next - 1);
        out += Format("BAND %u %u %u %u (", unsigned{band.start}, unsigned{last},
                      unsigned{band.width}, unsigned{band.offset});
        for (int i = 0; i < band.ListLength(); ++i) {
            out += Format(i == 0 ? "%d" : ",%d", int{band.ranges[static_cast<std::size_t>(i)]});
        }
        out += ")";
        // The parser looks for ALTERNATE alone, so CONCATENATE reads back as 0.
        out += band.alternate == 1 ? " ALTERNATE\n" : " CONCATENATE\n";
    }
    out += "IMAGEDESC " + std::string(baseName) + "\n";
    return out;
}

std::string FormatDescription(const CImageFile& image, const CColorTable& table) {
    const std::optional<FullCoordinates> deep = ReadCoordinatesOf(image.Path(), image.Header());
    // The pointer refers to the local optional and is used just during this call.
    return FormatDescription(image.Header(), image.BaseName(), table, deep ? &*deep : nullptr);
}

bool WriteDescription(std::string_view dosPath, const ImageHeader& header,
                      std::string_view baseName, const CColorTable& table,
                      const FullCoordinates* deep) {
    const std::string text = FormatDescription(header, baseName, table, deep);
    platform::File file;
    if (!file.Open(dosPath, platform::File::modeCreate | platform::File::modeWrite))
        return false;
    try {
        file.Write(text.data(), text.size());
        // Closing is part of the attempt: an error there also leads to removal and a false result.
        file.Close();
    } catch (const platform::FileException&) {
        // Given up before the removal. Remove can throw in turn, hence the inner try, which keeps
        // this function to its bool result.
        file.Abort();
        try {
            platform::File::Remove(dosPath);
        } catch (const platform::FileException&) {
            // Nothing more to be done; the caller reports the failure.
        }
        return false;
    }
    return true;
}

bool WriteDescription(std::string_view dosPath, const CImageFile& image, const CColorTable& table) {
    const std::optional<FullCoordinates> deep = ReadCoordinatesOf(image.Path(), image.Header());
    return WriteDescription(dosPath, image.Header(), image.BaseName(), table,
                            deep ? &*deep : nullptr);
}
