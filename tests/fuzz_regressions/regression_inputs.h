// The inputs kept under tests/fuzz_regressions/inputs/.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// Returns the named input file's bytes unchanged; a file that cannot be opened gives an empty
// string.
inline std::string FuzzInput(const std::string& name) {
    std::ifstream in(std::string(ZELTO_FUZZ_INPUTS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
