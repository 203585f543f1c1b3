// Palette entries from colour ranges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "color/color_path.h"
#include "color/color_table.h"

namespace {

// A stored component 0..255 enters a path as v / 256.
ColorPoint FromStored(const ColorTriple& c) {
    return ColorPoint{{c.red / 256.0, c.green / 256.0, c.blue / 256.0}};
}

// A path component leaves it as trunc(255 c) modulo 256. Components of stored values above 255
// reach about 255.99, so the product stays far inside the range of an int.
std::uint8_t ToByte(double c) {
    const double v = 255.0 * c;
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return 0;
    return static_cast<std::uint8_t>(static_cast<unsigned>(static_cast<int>(v)) & 0xFFu);
}

PaletteEntry ToEntry(const ColorPoint& p) {
    return PaletteEntry{ToByte(p.c[0]), ToByte(p.c[1]), ToByte(p.c[2]), 1};
}

}  // namespace

std::uint16_t CColorTable::GenerateRange(int r) {
    if (r < 0 || r >= RangesInUse())
        return m_nentries;
    const std::size_t first = FirstEntry(r);
    const ColorRange& range = m_ranges[r];
    const int length = range.length;
    if (length <= 0)
        return static_cast<std::uint16_t>(first);

    const ColorPoint start = FromStored(range.start);
    const ColorPoint end = FromStored(range.end);
    const bool mirrored = range.style == HISSYM || range.style == RGBSYM;
    const int n = mirrored ? (length + 1) / 2 : length;

    std::vector<ColorPoint> cpath(static_cast<std::size_t>(n));
    int index = 0;
    int step = 1;
    if (range.style == HIS || range.style == HISSYM) {
        if (range.dir == REDTOGREEN) {
            HisPath(cpath, start, end);
        } else {
            // Built from the end colour with increasing hue and read backward, so the hue
            // decreases from the start colour.
            HisPath(cpath, end, start);
            index = n - 1;
            step = -1;
        }
    } else if (range.style == RGB || range.style == RGBSYM) {
        RgbPath(cpath, start, end);
    } else {
        PurePath(cpath, start);
    }

    // Entries past the buffer's end do not exist; the lookup never names them.
    auto put = [&](int i, const ColorPoint& p) {
        if (first + static_cast<std::size_t>(i) < kEntryCapacity)
            m_entries[first + i] = ToEntry(p);
    };
    for (int i = 0; i < n; ++i, index += step)
        put(i, cpath[index]);
    if (mirrored) {
        index -= step;
        if (length % 2 != 0)
            index -= step;  // the middle point is not repeated
        for (int i = n; i < length; ++i, index -= step)
            put(i, cpath[index]);
    }

    // A stored entry count beyond the last range (its range was shortened) gets a grey ramp, so
    // those palette entries show something defined.
    if (r == RangesInUse() - 1) {
        const std::size_t e0 = first + static_cast<std::size_t>(length);
        const std::size_t total = m_nentries;
        for (std::size_t k = e0; k < std::min(total, kEntryCapacity); ++k) {
            const auto v = static_cast<std::uint8_t>(((k - e0) * 255) / (total - e0));
            m_entries[k] = PaletteEntry{v, v, v, 1};
        }
    }
    return static_cast<std::uint16_t>(
        std::min(first + static_cast<std::size_t>(length), kEntryCapacity));
}

void CColorTable::GenerateAllRanges() {
    const int n = RangesInUse();
    for (int r = 0; r < n; ++r)
        m_nentries = GenerateRange(r);
}
