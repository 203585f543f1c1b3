// What every window of the layer has: the Qt widget behind it (for the layer's own use) and a
// handle by which controls and modules name it.
#pragma once

#include <cstdint>

class QWidget;

namespace platform {

// Names a window across module boundaries; 0 is no window.
using WindowHandle = std::uintptr_t;

class Window {
  public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    // The widget behind the window; only the layer and the test driver use it.
    QWidget* Widget() const { return m_widget; }
    WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(m_widget); }

  protected:
    QWidget* m_widget = nullptr;
};

}  // namespace platform
