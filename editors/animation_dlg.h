// Animation Settings (dialog 600): speed, direction and whether the palette turns.
#pragma once

#include <cstdint>

#include "editors/spin_edit.h"
#include "platform/gui/dialog.h"

// What the dialog exchanges with the main window, in this order.
struct AnimationSettings {
    std::int16_t speed = 200;     // idle calls per step
    std::uint16_t direction = 0;  // 0 "Forward", 1 "Backward"
    std::uint16_t animate = 0;    // the palette turns
};

class CAnimationDlg : public platform::Dialog {
  public:
    // canAnimate: false on a display without palette, where there is nothing to turn.
    CAnimationDlg(platform::Window* owner, AnimationSettings* settings, bool canAnimate);

    bool OnInitDialog() override;
    // Keeps the dialog open on a speed that is not 1..32767.
    void OnOK() override;

  private:
    AnimationSettings* m_settings;
    bool m_canAnimate;
    CSpinEdit m_speed;
};
