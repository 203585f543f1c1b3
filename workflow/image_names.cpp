/*
 * Finds an image name not yet taken by numbering a cleaned-up stem, and lists which files of a
 * name already exist.
 */
#include "workflow/image_names.h"

#include <cctype>

#include "image/paths.h"
#include "platform/file.h"

namespace {

constexpr std::size_t kMaxName = 11;

bool NameChar(unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '-';
}

}  // namespace

std::string NextFreeImageName(std::string_view base,
                              const std::function<bool(const std::string&)>& taken) {
    std::string stem;
    for (unsigned char c : base) {
        // The 0x80 limit keeps the name ASCII, whatever the locale lets isalnum accept.
        if (NameChar(c) && c < 0x80)
            stem += static_cast<char>(std::toupper(c));
    }
    // Trailing digits go, so that numbering starts afresh: main12 gives MAIN, then MAIN1.
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back())) != 0)
        stem.pop_back();
    if (stem.empty())
        stem = "IMAGE";
    // More digits shorten the stem, so that the name stays a valid one.
    std::string name;
    // At most ten digits, so kMaxName leaves the stem at least one character: LANDSCAPES at 100
    // becomes LANDSCAP100.
    for (unsigned long n = 1; n < 10000000000UL; ++n) {
        const std::string digits = std::to_string(n);
        name = stem.substr(0, kMaxName - digits.size()) + digits;
        if (!taken(name))
            break;
    }
    return name;
}

std::vector<std::string> ExistingImageFiles(std::string_view drive, std::string_view dir,
                                            std::string_view name) {
    std::vector<std::string> found;
    for (const std::string* ext : {&theImageExt, &theColorExt, &theContextExt}) {
        std::string path = MakePath(drive, dir, name, *ext);
        if (platform::File::Exists(path))
            found.push_back(std::move(path));
    }
    return found;
}
