// The private-profile store on an arbitrary zelto.ini. Besides not crashing, the readers must
// agree with each other (a section's listing gives the values single look-ups give), and a write
// must change the one value it sets and keep every other key of the file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "sandbox.h"

namespace {

constexpr std::string_view kFile = "zelto.ini";
constexpr std::size_t kMaxSections = 8;
constexpr std::size_t kMaxKeys = 16;

// Section names the file seems to hold, found independently of the store's own parser.
std::vector<std::string> SectionNames(std::string_view text) {
    std::vector<std::string> names{"Drives", "Compute"};
    std::size_t pos = 0;
    while (pos < text.size() && names.size() < kMaxSections) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        const std::size_t open = line.find('[');
        if (open != std::string_view::npos) {
            std::string_view name = line.substr(open + 1);
            name = name.substr(0, name.find_first_of("]\r"));
            // Blanks around a name are no part of it (the store trims them too).
            const std::size_t b = name.find_first_not_of(" \t");
            name = b == std::string_view::npos
                       ? std::string_view()
                       : name.substr(b, name.find_last_not_of(" \t") - b + 1);
            names.emplace_back(name);
        }
        pos = end + 1;
    }
    return names;
}

using Snapshot = std::vector<std::pair<std::string, std::vector<platform::ProfileEntry>>>;

Snapshot Take(const std::vector<std::string>& sections) {
    Snapshot s;
    for (const std::string& name : sections)
        s.emplace_back(name, platform::GetPrivateProfileSection(name, kFile));
    return s;
}

std::string Get(std::string_view section, std::string_view key) {
    return platform::GetPrivateProfileString(section, key, "\x01missing", 1u << 20, kFile);
}

bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Every key of the snapshot still reads as it did, except the one just written.
void CheckKept(const Snapshot& before, std::string_view section, std::string_view key) {
    for (const auto& [name, entries] : before) {
        for (std::size_t i = 0; i < entries.size() && i < kMaxKeys; ++i) {
            if (SameKey(name, section) && SameKey(entries[i].key, key))
                continue;
            if (Get(name, entries[i].key) != entries[i].value)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Sandbox& box = fuzz::Sandbox::Get();
    box.Reset();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        const std::string path = (box.ConfigDir() / std::string(kFile)).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
            std::abort();
    }

    const std::vector<std::string> sections = SectionNames(text);
    const Snapshot before = Take(sections);
    for (const auto& [name, entries] : before) {
        for (std::size_t i = 0; i < entries.size() && i < kMaxKeys; ++i) {
            if (Get(name, entries[i].key) != entries[i].value)
                std::abort();
            (void)platform::GetPrivateProfileInt(name, entries[i].key, 0, kFile);
        }
    }

    // Overwrite the first key found, then add a key to a new section.
    for (const auto& [name, entries] : before) {
        if (entries.empty())
            continue;
        const std::string& key = entries.front().key;
        if (platform::WritePrivateProfileString(name, key, "fuzz value", kFile)) {
            if (Get(name, key) != "fuzz value")
                std::abort();
            CheckKept(before, name, key);
        }
        break;
    }
    const Snapshot middle = Take(sections);
    if (!platform::WritePrivateProfileString("Fuzz Added", "Key", "42", kFile) ||
        platform::GetPrivateProfileInt("Fuzz Added", "key", 0, kFile) != 42)
        std::abort();
    CheckKept(middle, "Fuzz Added", "Key");
    return 0;
}
