// The layer's demonstration program: a window with a menu, a palette-animated band and a dialog
// with MicroScroll arrows. The tests drive it; it knows nothing of the application.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/frame_window.h"
#include "platform/gui/palette.h"

namespace demo {

enum Command {
    kCmdDialog = 201,
    kCmdExit = 202,
    kCmdAnimate = 203,
    kCmdHelp = 204,
    kCmdHelpOnHelp = 205,
    kCmdNormal = 206,
    kCmdFullScreen = 207,
};

// Dialog control ids.
enum Control { kEditSpeed = 301, kArrows = 302, kCheckAnimate = 303 };

// Where the band lies in the client area.
inline constexpr int kBandTop = 20;
inline constexpr int kBandHeight = 40;

class DemoWindow : public platform::FrameWindow {
  public:
    explicit DemoWindow(platform::Application& app);

    void OnPaint(platform::PaintContext& pc) override;
    void OnCommand(int id) override;
    void OnClose() override;

    // The idle handler: one palette step every `speed` counts while animating.
    bool OnIdle(long count);

    bool Animating() const { return m_animating; }
    int Speed() const { return m_speed; }
    long Steps() const { return m_steps; }
    const std::vector<long>& IdleCounts() const { return m_idleCounts; }
    // Scroll codes the dialog's edit received from its arrows: (vertical, code).
    const std::vector<std::pair<bool, int>>& ArrowCodes() const { return m_arrowCodes; }
    // The result of the last dialog run.
    int LastDialogResult() const { return m_dialogResult; }

    void SetAnimating(bool on);

  private:
    void RunDialog();

    platform::Application& m_app;
    platform::LogicalPalette m_palette{platform::kFreeEntries};
    bool m_animating = false;
    int m_speed = 200;
    long m_steps = 0;
    int m_dialogResult = 0;
    bool m_helpUsed = false;
    std::vector<long> m_idleCounts;
    std::vector<std::pair<bool, int>> m_arrowCodes;
};

}  // namespace demo
