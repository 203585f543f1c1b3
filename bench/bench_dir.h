// A working folder of the run's own under the temporary directory, removed at exit, so that two
// benchmark runs (or a run and the tests) never share files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::filesystem::path BenchDirectory(const char* stem) {
    struct Owned {
        std::filesystem::path path;
        ~Owned() {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
    };
    static Owned owned;
    if (owned.path.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()))
            owned.path = pattern;
    }
    return owned.path;
}
