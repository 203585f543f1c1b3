// A palette entry as the display keeps it: red, green, blue and flags. The colour model makes
// these and the palettes hold them, so both use this one type.
#pragma once

#include <cstdint>

namespace platform {

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    constexpr bool operator==(const PaletteEntry&) const = default;
};
static_assert(sizeof(PaletteEntry) == 4);

// Entry flags. Only reserved entries change when a palette is animated.
inline constexpr std::uint8_t kPcReserved = 0x01;
inline constexpr std::uint8_t kPcExplicit = 0x02;
inline constexpr std::uint8_t kPcNoCollapse = 0x04;

}  // namespace platform
