/*
 * Turns bookmark names into host paths and lists the bookmarks on disk. Listed names pass the same
 * test as IsBookmarkName, so BookmarkPath leads each back to its file.
 */
#include "app/bookmarks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/xdg.h"

namespace {

constexpr std::string_view kExt = ".dsc";

}  // namespace

std::string BookmarkDirectory() {
    return platform::XdgDataHome() + "/zelto/bookmarks";
}

bool IsBookmarkName(std::string_view name) {
    if (name.empty() || name.size() > 40 || name.front() == '.' || name.front() == ' ')
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        // The bound at 0x80 shuts out the bytes of UTF-8 letters, which isalnum may accept in some
        // locales.
        return c < 0x80 && (std::isalnum(c) != 0 || c == ' ' || c == '_' || c == '-' || c == '.');
    });
}

std::string BookmarkPath(std::string_view name) {
    return BookmarkDirectory() + "/" + std::string(name) + std::string(kExt);
}

std::vector<std::string> BookmarkNames() {
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that is not there sets ec and gives an empty range, so the result is an empty
    // list.
    for (const auto& e : std::filesystem::directory_iterator(BookmarkDirectory(), ec)) {
        const std::string file = e.path().filename().string();
        // The size test also keeps the subtraction below from wrapping.
        if (!e.is_regular_file(ec) || file.size() <= kExt.size() ||
            file.compare(file.size() - kExt.size(), kExt.size(), kExt) != 0) {
            continue;
        }
        const std::string name = file.substr(0, file.size() - kExt.size());
        if (IsBookmarkName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
