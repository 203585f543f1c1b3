// A private home for a test: XDG_DATA_HOME and XDG_CONFIG_HOME point into a fresh temporary
// directory, and the drive table is read again from them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/dos_path.h"
#include "support/temp_dir.h"

class TempHome : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelto-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        tmpdir.emplace(root + "/tmp");
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        platform::ReloadDrives();
    }
    void TearDown() override {
        tmpdir.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Host path of a name below the temporary directory.
    std::string At(const std::string& rel) const { return rel.empty() ? root : root + "/" + rel; }
    // Root of drive C: as the defaults give it.
    std::string CRoot() const { return At("data/zelto/c"); }

    void MakeDir(const std::string& rel) const { std::filesystem::create_directories(At(rel)); }
    void WriteFile(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(At(rel)).parent_path());
        std::ofstream(At(rel), std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& rel) const {
        std::ifstream in(At(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string root;
    std::optional<testing_support::OwnTmpdir> tmpdir;
};
