// Descriptions for tests: the one Write Desc produces for MAIN, and the full set at any size.
#pragma once

#include <string>

namespace testing_support {

// The description Write Desc produces for a 640 x 480 image MAIN with two ranges and one band
// (the seed description of a first run, resources/MAIN.DSC).
inline constexpr const char* kExampleDescription =
    "ULX -2.000000000000000000000\n"
    "ULY 1.125000000000000000000\n"
    "LRX 1.000000000000000000000\n"
    "LRY -1.125000000000000000000\n"
    "ITER 256\n"
    "WIDTH 640\n"
    "HEIGHT 480\n"
    "RANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\n"
    "RANGE 1 36 RGBSYM REDTOGREEN (0,0,0)-(255,255,255)\n"
    "BAND 0 255 1 0 (0,1) CONCATENATE\n"
    "IMAGEDESC MAIN\n";

// The whole set as image `name`, width x height at `depth`, with one range and one band.
inline std::string Description(const std::string& name, unsigned width, unsigned height,
                               unsigned depth) {
    return "ULX -2.0\nULY 1.125\nLRX 1.0\nLRY -1.125\nITER " + std::to_string(depth) + "\nWIDTH " +
           std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
           "\nRANGE 0 100 HIS REDTOGREEN (255,0,0)-(0,0,255)\nBAND 0 " + std::to_string(depth - 1) +
           " 1 0 (0) CONCATENATE\nIMAGEDESC " + name + "\n";
}

}  // namespace testing_support
