// The data view: the displayed image's bounds, size, statistics and files and every band and
// range of the live colouring, as text lines at fixed positions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "color/color_table.h"
#include "image/image_header.h"

struct DataLine {
    int y;  // pixels from the top of the client area; every line starts at x = 10
    std::string text;
    friend bool operator==(const DataLine&, const DataLine&) = default;
};

inline constexpr int kDataViewX = 10;

// deepPath: the coordinates file of a deep image, named on the file format's line; empty for an
// 80-bit image.
std::vector<DataLine> DataViewLines(const ImageHeader& header, std::string_view imagePath,
                                    std::string_view colorPath, const CColorTable& table,
                                    std::string_view deepPath = {});
