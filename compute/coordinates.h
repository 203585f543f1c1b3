// The full-precision corners of an image computed in deep mode. The image header's coordinate
// fields hold 31 characters, so the whole texts live in a small text file of their own beside the
// image (NAME.ZXY), and the .ZIM stays what every reader of images opens:
//
//     ZELTO COORDINATES
//     ULX <min x>
//     ULY <max y>
//     LRX <max x>
//     LRY <min y>
//
// The corners are the fitted region the pixels are computed from, as the header's are. The file
// counts only while its corners, rounded as the header rounds them, are the header's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/image_header.h"

struct FullCoordinates {
    std::string minX, minY, maxX, maxY;
    bool operator==(const FullCoordinates&) const = default;
};

extern const std::string theCoordinatesExt;  // "ZXY"

// Coordinate texts are kept to this length: far past the 2,000 significant digits a deep zoom
// needs, short enough that nothing reads a huge file.
inline constexpr std::size_t kMaxCoordinateChars = 8192;

// A plain decimal number: optional sign, digits with at most one point, optional exponent, and
// blanks around it; at most kMaxCoordinateChars long.
bool IsDecimalNumber(std::string_view text);
// The text without the blanks around it.
std::string TrimBlanks(std::string_view text);

std::string FormatCoordinatesFile(const FullCoordinates& coordinates);
// The corners of a coordinates file's text; none when it is not one.
std::optional<FullCoordinates> ParseCoordinatesFile(std::string_view text);

// Whether the corners, rounded to 80 bits and formatted as the header's texts, are the header's.
bool MatchesHeader(const FullCoordinates& coordinates, const ImageHeader& header);
// The header's bounds as long double, from the full texts (the job's 80-bit bounds of a deep
// image, and what its header's texts are formatted from).
long double RoundedCoordinate(const std::string& text);

// Whether coordinate text a is below b as numbers, however many digits they hold (texts that are
// no plain decimal compare as long double, as the set-up reads them).
bool CoordinateBelow(const std::string& a, const std::string& b);

// The coordinates file beside the image at a DOS path.
std::string CoordinatesPathOf(std::string_view imagePath);
// The coordinates of the image at imagePath with this header: none when it has no coordinates
// file, or one that is unreadable, damaged or of another region.
std::optional<FullCoordinates> ReadCoordinatesOf(std::string_view imagePath,
                                                 const ImageHeader& header);
// Writes the image's coordinates file through a new file renamed over the old one; false (and
// *osError) when it cannot be written.
bool WriteCoordinatesOf(std::string_view imagePath, const FullCoordinates& coordinates,
                        int* osError);
// Removes an image's coordinates file, when it has one (it would describe an earlier image).
// False (and *osError) when one is there and cannot be removed.
bool RemoveCoordinatesOf(std::string_view imagePath, int* osError);
