// A test of zelto-render on files of its own: a temporary work directory for the descriptions and
// the image directories.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace testing_support {

// Whether the text (a run's messages) holds the part.
inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct RenderFixture : ::testing::Test {
    TempDir tmp;
    std::filesystem::path work = tmp.Path() / "work";

    RenderFixture() { std::filesystem::create_directories(work); }
    // A directory below the work directory, made if need be.
    std::filesystem::path Dir(const std::string& name) {
        std::filesystem::create_directories(work / name);
        return work / name;
    }
    // A file of the work directory with the text; its path.
    std::string Dsc(const std::string& name, const std::string& text) {
        std::ofstream(work / name, std::ios::binary) << text;
        return (work / name).string();
    }
};

}  // namespace testing_support
