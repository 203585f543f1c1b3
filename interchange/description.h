// Description files (.DSC): short text files that state everything needed to compute an image
// again (corners, depth, size, colour ranges and bands, name). Lines start with a keyword in
// capitals and a blank or tab; every other line is a comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/color_table.h"
#include "compute/coordinates.h"
#include "compute/setup.h"
#include "image/image_file.h"
#include "platform/file.h"

// A line the reader refuses: what the colour table cannot hold, or a name it cannot use.
struct DescriptionLineError {
    int line = 0;  // 1 for the first line of the file
    std::string reason;
    bool operator==(const DescriptionLineError&) const = default;
};

// What one description file says. Value keywords keep the text given last; a keyword that never
// appears has no value, so the caller's pre-filled set-up keeps its field.
struct Description {
    std::optional<std::string> ulx, uly, lrx, lry, iter, width, height;
    std::optional<std::string> name;  // the IMAGEDESC field as written
    int nameLine = 0;                 // its line; 0 when there is none
    // "MODE DEEP": computed in deep mode even where 80-bit numbers would do. Readers that know no
    // MODE line take it as a comment and compute the region as its size asks.
    bool deep = false;
    // The value keywords with a line in the file ("ULX", ...), in the order they first appear.
    std::vector<std::string> valueOrder;
    // The line that gave each value keyword its value (the last one given).
    std::map<std::string, int> valueLine;
    // Any line starts with a keyword: a file without one is no description at all.
    bool hasFieldLine = false;
    // Lines that cannot be taken as they are; a description with any is not applied.
    std::vector<DescriptionLineError> errors;

    std::array<ColorRange, CColorTable::kMaxRanges> ranges{};
    int nranges = 0;
    std::array<ColorBand, CColorTable::kMaxBands> bands{};
    int nbands = 0;
    // Sum of the lengths read, as the colour file's entry count (16-bit, wrapping).
    std::uint16_t nentries = 0;

    // RANGE and BAND lines past the table's slots, dropped.
    int droppedRanges = 0;
    int droppedBands = 0;
    // The reader stopped before the end of the file (see kMaxDescriptionBytes).
    bool truncated = false;

    // The value keywords without a line in the file, in the order the writer uses them.
    std::vector<std::string> MissingValueKeywords() const;
};

// Reads a description as a text-mode run-time read does, each line taken in pieces of at most 255
// characters (each piece a line of its own) and ended at a NUL; liberal where the meaning is
// plain: a UTF-8 byte order mark at the start is skipped, CR, LF and CRLF all end a line, and
// tabs separate fields as blanks do. A coordinate line (ULX, ULY, LRX, LRY) is taken whole up to
// kCoordinateLine characters, so that its number may have thousands of digits. Feed the file's
// bytes in any chunks, then Finish.
class DescriptionParser {
  public:
    static constexpr std::size_t kLinePiece = 255;
    // The keyword, its blank, the longest coordinate text, blanks and the newline.
    static constexpr std::size_t kCoordinateLine = kMaxCoordinateChars + 64;

    void Feed(std::string_view bytes);
    Description Finish();

  private:
    void FeedText(std::string_view bytes);
    void Put(char c);
    void Line(const std::string& piece);
    void Refuse(std::string reason);

    Description m_desc;
    std::string m_piece;
    bool m_afterCr = false;
    bool m_checkBom = true;
    std::string m_head;  // the first bytes, until they are known not to be a byte order mark
    int m_line = 1;      // the line the current piece belongs to
};

Description ParseDescriptionText(std::string_view text);

// A real description is a few hundred bytes; reading stops here so that a device or a huge file
// named by mistake cannot keep the reader busy for ever. The rest is ignored.
inline constexpr std::size_t kMaxDescriptionBytes = std::size_t{1} << 20;

// Why a description cannot be applied as it is, before anything of it is used: no keyword line
// at all, or lines the reader refused. Empty when it can be.
std::vector<DescriptionLineError> DescriptionRefusal(const Description& desc);
// "line 3: reason", or the reason alone for an error of no one line (line 0).
std::string LineErrorText(const DescriptionLineError& error);
// "line 3: " for the line of a value keyword ("ULX", ...) or IMAGEDESC, "" when it has none.
std::string LinePrefix(const Description& desc, std::string_view keyword);

// Reads the description file a DOS path names; no value when it cannot be opened or read, with
// the 32-bit error code in *openError when it cannot be opened.
std::optional<Description> ReadDescriptionFile(std::string_view dosPath, int* openError = nullptr);
// The same from a file already open (by a host path, say), read from where it stands; no value
// when reading fails.
std::optional<Description> ReadDescription(platform::File& file);

// The IMAGEDESC name is used as a file name, so only a plain base name is accepted: 1 to 11
// letters, digits, '_' or '-'.
bool IsSafeImageName(std::string_view name);
// The name a description gives its image, upper-cased as the set-up's name edit does: "TEMP" when
// the file names none; no value when the name is not safe.
std::optional<std::string> DescriptionImageName(const Description& desc);

struct DescriptionResult {
    enum class Status {
        kOk,
        kCannotOpen,  // the file cannot be opened or read: the set-up is cancelled
        kUnsafeName,  // IMAGEDESC is no plain base name: refused like an unreadable file
    };
    Status status = Status::kOk;
    std::string name;           // the image name used (kOk) or the name refused (kUnsafeName)
    std::string colorPath;      // the colour file written for the image
    bool colorWritten = false;  // false after a write failure, which nobody reports
    int colorError = 0;         // the system's error of that failure

    explicit operator bool() const { return status == Status::kOk; }
};

// The colour table a description defines: its ranges, then all-zero range slots; its bands, then
// free-slot bands starting at (iterationDepth as atoi) - 1; m_niter 16384.
void DescriptionColors(const Description& desc, std::string_view iterationDepth,
                       CColorTable& table);

// Puts the value keywords given into a set-up: ULX into minXCoord, ULY into maxYCoord, LRX into
// maxXCoord, LRY into minYCoord, ITER, WIDTH and HEIGHT into the depth and sizes.
void ApplyDescriptionFields(const Description& desc, ComputeSetup& setup);

// Puts the description into a pre-filled set-up (given keywords only; the name into
// newImageName and initialColoring) and writes its colour table as NAME.CLR in colorDrive and
// colorDir, the directory of the displayed image, where the new image is created. Nothing
// changes when the name is refused.
DescriptionResult ApplyDescription(const Description& desc, ComputeSetup& setup,
                                   std::string_view colorDrive, std::string_view colorDir);

// Reads the description at dosPath and applies it as above.
DescriptionResult ParseDescription(std::string_view dosPath, ComputeSetup& setup,
                                   std::string_view colorDrive, std::string_view colorDir);

// The description of an image and its colouring, as Write Desc saves it: header texts and sizes,
// the ranges and bands in use, the base name. Codes outside the named values are written as
// PURE, REDTOBLUE and CONCATENATE. A deep image's corners are its full texts (deep), which the
// image file's overloads take from its coordinates file.
std::string FormatDescription(const ImageHeader& header, std::string_view baseName,
                              const CColorTable& table, const FullCoordinates* deep = nullptr);
std::string FormatDescription(const CImageFile& image, const CColorTable& table);

// Creates (truncating) the file and writes the description. False when the file cannot be
// created or written; a file cut short by a write error is removed.
bool WriteDescription(std::string_view dosPath, const CImageFile& image, const CColorTable& table);
bool WriteDescription(std::string_view dosPath, const ImageHeader& header,
                      std::string_view baseName, const CColorTable& table,
                      const FullCoordinates* deep = nullptr);
