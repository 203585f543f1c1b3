// What the colour dialogs draw and change besides the table: colour strips of palette entries or
// lookup cells, and the display palette they preview through.
#pragma once

#include <cstdint>

#include "color/color_table.h"
#include "platform/gui/frame_window.h"
#include "platform/gui/framebuffer.h"
#include "platform/gui/palette.h"

// The display the colour dialogs work on, as the main window knows it.
struct ColorDisplay {
    platform::LogicalPalette* palette = nullptr;  // null on a display without palette
    platform::FrameWindow* mainWindow = nullptr;  // invalidated when the colours change
    unsigned displayedMaxCount = 0;               // highest count of the displayed image
};

// Sets entries first..first+count-1 of the palette from the table's generated entries.
void SetPaletteFromTable(platform::LogicalPalette& palette, const CColorTable& table, int first,
                         int count);

// Draws `count` (at most 512) colours into every line of rect from its left edge and fills the
// rest of rect with the scroll-bar colour. With a lookup (the table's, in its layout), colour i is
// cell first + i; without it, generated entry first + i, or entry first for all when uniform.
void DrawColorStrip(std::uint16_t first, std::uint16_t count, const std::uint8_t* lookup,
                    platform::Framebuffer& dc, const platform::Rect& rect, bool uniform,
                    const CColorTable& table);
