// The display the program runs on. Its capabilities come from a setting so that the program's
// start-up check of the display really runs: ZELTO_DISPLAY in the environment, else
// [Display] type= in zelto.ini, else the 256-entry palette display.
//
//   palette    256-entry palette device (accepted)        framebuffers hold palette indices
//   direct     direct-colour device (accepted)            framebuffers hold 0x00RRGGBB colours
//   palette16  palette device with 16 entries (refused)
//   olddriver  palette device with a driver older than 0x300 (refused)
//   direct256  direct-colour device that reports 256 palette entries (refused)
#pragma once

#include <optional>
#include <string_view>

namespace platform {

enum class DisplayKind { palette, direct, palette16, oldDriver, direct256 };

struct DeviceCaps {
    int driverVersion = 0;       // 0x30A for the accepted kinds
    bool rasterPalette = false;  // the device works through a palette
    int sizePalette = 0;         // palette entries the device reports
    int bitsPixel = 0;
};

// "palette", "direct", "palette16", "olddriver", "direct256", in any case.
std::optional<DisplayKind> ParseDisplayKind(std::string_view name);

// The kind in use: fixed at the first call from the settings above, unless set.
DisplayKind CurrentDisplayKind();
// Chooses the kind for this process (tests, the demonstration program). Framebuffers made
// afterwards use its pixel format.
void SetDisplayKind(DisplayKind kind);
// Forgets a kind set or read, so that the next call reads the settings again.
void ResetDisplayKind();

DeviceCaps GetDeviceCaps();
// True when framebuffers hold system palette indices (every kind with a palette).
bool DisplayUsesPalette();

}  // namespace platform
