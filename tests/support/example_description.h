// The description Write Desc produces for a 640 x 480 image MAIN with two ranges and one band
// (the seed description of a first run, resources/MAIN.DSC).
#pragma once

namespace testing_support {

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

}  // namespace testing_support
