// The probe: a small child window in the top right corner of the image view that shows the
// iteration count of the point under the cursor while the left button is held.
#pragma once

#include "platform/gui/frame_window.h"

class CMainWindow;

class CProbeWnd : public platform::ChildWindow {
  public:
    // Control id of the probe's window.
    static constexpr int kId = 1000;

    CProbeWnd(CMainWindow& parent, const platform::Rect& r);

    // Shows the count of the point at client (x, y) of the main window, computed afresh from its
    // coordinates; an empty field where the point is off the displayed image.
    void UpdateProbe(int x, int y);

  private:
    CMainWindow& m_parent;
};
