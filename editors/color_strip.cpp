/*
 * Moves generated table entries into a display palette, and paints runs of them as strips.
 * DrawColorStrip builds one row of pixels in the framebuffer's format, either from the lookup or
 * from the entries, copies it to each line of the rectangle and fills what is left on the right.
 */
#include "editors/color_strip.h"

#include <algorithm>
#include <array>

void SetPaletteFromTable(platform::LogicalPalette& palette, const CColorTable& table, int first,
                         int count) {
    const auto entries = table.Entries();
    const auto start = static_cast<std::size_t>(first);
    if (count <= 0 || first < 0 || start >= entries.size())
        return;
    const auto rest = entries.subspan(start);
    // The count is cut to what the table has left: of 100 entries, first 95 with count 10 sets 5.
    palette.SetEntries(first, rest.first(std::min(static_cast<std::size_t>(count), rest.size())));
}

void DrawColorStrip(std::uint16_t first, std::uint16_t count, const std::uint8_t* lookup,
                    platform::Framebuffer& dc, const platform::Rect& rect, bool uniform,
                    const CColorTable& table) {
    constexpr std::uint16_t kMaxStrip = 512;
    // One row of pixels, reused: strips are drawn one at a time on the interface thread.
    static std::array<std::uint8_t, kMaxStrip * 4> row;
    if (count > 0) {
        count = std::min(count, kMaxStrip);
        const bool palette = dc.Format() == platform::PixelFormat::index8;
        const auto entries = table.Entries();
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = first + i;
            // On an 8-bit display a lookup cell is one byte, a palette index; otherwise it is four
            // bytes starting with blue, green and red.
            if (palette) {
                // Generated entry k shows as system index k + 10.
                if (lookup)
                    row[i] = at < CColorTable::kLookupBytes ? lookup[at] : 0;
                else
                    row[i] = static_cast<std::uint8_t>((uniform ? first : at) + 10);
                continue;
            }
            std::uint8_t* px = &row[4 * i];
            if (lookup) {
                // The last byte of the four-byte cell has to lie inside too, or the cell is drawn
                // black.
                const bool inside = 4 * at + 3 < CColorTable::kLookupBytes;
                for (int k = 0; k < 3; ++k)
                    px[k] = inside ? lookup[4 * at + k] : 0;
            } else {
                const std::size_t e = uniform ? first : at;
                const PaletteEntry c = e < entries.size() ? entries[e] : PaletteEntry{};
                px[0] = c.blue;
                px[1] = c.green;
                px[2] = c.red;
            }
            px[3] = 0;
        }
        const std::span<const std::uint8_t> bits(row.data(),
                                                 std::size_t{count} * dc.BytesPerPixel());
        for (int y = rect.top; y < rect.bottom; ++y)
            dc.BlitRows(rect.left, y, count, 1, bits, count, 1, 0, 0);
    }
    // With count 0 no row was drawn, and this fills the whole rectangle.
    if (count < rect.Width() + 1) {
        dc.Fill(platform::Rect{rect.left + count, rect.top, rect.right, rect.bottom},
                platform::SysColor(platform::SysColorId::scrollBar));
    }
}
