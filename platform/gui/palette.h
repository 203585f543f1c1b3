// Logical palettes and the emulated 256-entry system palette they are realised into.
//
// The system palette holds the 20 static colours at 0..9 and 246..255. Realising a logical
// palette puts its entry e at system index 10 + e (e < 236), so a framebuffer pixel that holds
// index 10 + e shows whatever entry e is now: animating or re-realising recolours the screen at
// once, without the program repainting. See README.md in this folder.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/gui/types.h"
#include "platform/palette_entry.h"

namespace platform {

inline constexpr int kSystemPaletteSize = 256;
inline constexpr int kStaticColorsLow = 10;   // indices 0..9
inline constexpr int kFirstFreeIndex = 10;    // where logical entry 0 is realised
inline constexpr int kFreeEntries = 236;      // 10..245
inline constexpr int kFirstHighStatic = 246;  // indices 246..255

class LogicalPalette {
  public:
    // All entries black with no flags.
    explicit LogicalPalette(int entries = 256);
    ~LogicalPalette();
    LogicalPalette(const LogicalPalette&) = delete;
    LogicalPalette& operator=(const LogicalPalette&) = delete;

    int Size() const { return static_cast<int>(m_entries.size()); }
    // New entries are black with no flags. False for a size below 1 or above 1024.
    bool Resize(int entries);
    // Number of entries set or read; 0 when first is outside the palette. Ranges past the end
    // are cut. Setting entries does not change the screen until the palette is realised again.
    int SetEntries(int first, std::span<const PaletteEntry> entries);
    int GetEntries(int first, std::span<PaletteEntry> out) const;
    // Replaces the colours of the reserved entries among first..first+n-1; when this palette is
    // the realised one, the system palette and every palette-display framebuffer change at once.
    bool Animate(int first, std::span<const PaletteEntry> entries);

    const std::vector<PaletteEntry>& Entries() const { return m_entries; }

  private:
    std::vector<PaletteEntry> m_entries;
};

// Realises a palette as the foreground palette: entries 0..min(size, 236)-1 go to system
// indices 10.. and the screen changes at once. Returns the number of entries mapped.
int RealizePalette(const LogicalPalette& palette);
// The palette realised last (null when none, or when it was destroyed).
const LogicalPalette* RealizedPalette();

PaletteEntry SystemPaletteEntry(int index);
// The system palette as 0x00RRGGBB values, what framebuffers are presented through.
const std::array<std::uint32_t, kSystemPaletteSize>& SystemPaletteRgb();
// Puts the system palette back to its start: static colours, black in 10..245, nothing realised.
void ResetSystemPalette();
// Counts changes of the system palette.
std::uint64_t SystemPaletteGeneration();

// Called after every change of the system palette. Returns an id for RemovePaletteListener.
int AddPaletteListener(std::function<void()> listener);
void RemovePaletteListener(int id);

// The static colour nearest to an RGB value (0..9 or 246..255).
std::uint8_t NearestStaticIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);

enum class SysColorId { window, windowText, scrollBar, buttonFace, buttonText, highlight };
// A system colour as an RGB value; drawn on the palette display it is a static entry.
Color SysColor(SysColorId id);

// What a colour draws as: a palette index on the palette display, 0x00RRGGBB otherwise.
std::uint8_t ColorToIndex(Color c);
std::uint32_t ColorToRgb(Color c);

}  // namespace platform
