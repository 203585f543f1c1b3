// Small value types shared by the whole window layer: rectangles in the old left/top/right/bottom
// form, colours that are either RGB values or system palette indices, and the message codes the
// program's handlers receive.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool Contains(int x, int y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Intersection; an empty result when they do not overlap.
constexpr Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.IsEmpty())
        return Rect{};
    return r;
}

// Smallest rectangle holding both; an empty one counts as nothing.
constexpr Rect Union(const Rect& a, const Rect& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// A drawing colour: an RGB value (matched to the nearest static colour on the palette display)
// or an index into the system palette.
struct Color {
    enum class Kind : std::uint8_t { rgb, index };
    Kind kind = Kind::rgb;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t index = 0;

    static constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return Color{Kind::rgb, r, g, b, 0};
    }
    static constexpr Color PaletteIndex(std::uint8_t i) { return Color{Kind::index, 0, 0, 0, i}; }
    constexpr bool operator==(const Color&) const = default;
};

// Packs r, g, b as 0x00RRGGBB, the layout pixel reads and direct-colour buffers use.
constexpr std::uint32_t PackRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

// Scroll codes, as the program's scroll handlers expect them.
enum ScrollCode : int {
    kLineUp = 0,  // also line left
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,  // also leftmost
    kBottom = 7,
    kEndScroll = 8,
};

enum class ScrollBarId { horizontal, vertical };

// Mouse button flags carried with every mouse message.
enum MouseFlags : unsigned {
    kMkLButton = 0x0001,
    kMkRButton = 0x0002,
    kMkShift = 0x0004,
    kMkControl = 0x0008,
    kMkMButton = 0x0010,
};

enum class MouseEvent {
    leftDown,
    leftUp,
    middleDown,
    middleUp,
    rightDown,
    rightUp,
    move,
    leftDoubleClick,  // the second press of a double click, in place of its leftDown
};

// Results of modal dialogs and message boxes.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

}  // namespace platform
