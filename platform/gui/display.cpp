/*
 * Settles which kind of display the program works with and answers capability questions from that
 * choice. The kind sits in one optional shared by the functions here: the first query fills it,
 * setting replaces it and resetting empties it. Capabilities are looked up afresh from the kind on
 * each call, so a change of kind shows in the next answer.
 */
#include "platform/gui/display.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/profile.h"

namespace platform {

namespace {

std::optional<DisplayKind> g_kind;

// Equal lengths are checked first, so the index is valid in both views. The casts matter because
// tolower is undefined for negative char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// The whole name has to match: "DIRECT" gives direct, while an empty string or "direct " gives
// nullopt.
std::optional<DisplayKind> ParseDisplayKind(std::string_view name) {
    struct Name {
        std::string_view text;
        DisplayKind kind;
    };
    static constexpr Name kNames[] = {
        {"palette", DisplayKind::palette},     {"direct", DisplayKind::direct},
        {"palette16", DisplayKind::palette16}, {"olddriver", DisplayKind::oldDriver},
        {"direct256", DisplayKind::direct256},
    };
    for (const Name& n : kNames) {
        if (EqualNoCase(n.text, name))
            return n.kind;
    }
    return std::nullopt;
}

DisplayKind CurrentDisplayKind() {
    if (g_kind)
        return *g_kind;
    // An unknown name falls back to the default rather than refusing to start: the setting only
    // exists to choose among the kinds above.
    if (const char* env = std::getenv("ZELTO_DISPLAY"); env && *env) {
        // An unknown name leaves g_kind empty, so zelto.ini is asked next and the palette default
        // comes last.
        g_kind = ParseDisplayKind(env);
    }
    if (!g_kind) {
        std::string type = GetPrivateProfileString("Display", "type", "", 32, "zelto.ini");
        g_kind = ParseDisplayKind(type);
    }
    if (!g_kind)
        g_kind = DisplayKind::palette;
    return *g_kind;
}

void SetDisplayKind(DisplayKind kind) {
    g_kind = kind;
}
void ResetDisplayKind() {
    g_kind.reset();
}

DeviceCaps GetDeviceCaps() {
    switch (CurrentDisplayKind()) {
        case DisplayKind::palette:
            return DeviceCaps{0x30A, true, 256, 8};
        case DisplayKind::direct:
            return DeviceCaps{0x30A, false, 0, 24};
        case DisplayKind::palette16:
            return DeviceCaps{0x30A, true, 16, 4};
        case DisplayKind::oldDriver:
            return DeviceCaps{0x200, true, 256, 8};
        case DisplayKind::direct256:
            return DeviceCaps{0x30A, false, 256, 24};
    }
    return {};
}

bool DisplayUsesPalette() {
    return GetDeviceCaps().rasterPalette;
}

}  // namespace platform
