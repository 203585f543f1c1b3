// The application object: start-up and the idle calls that drive the computation.
#pragma once

#include <memory>

#include "app/main_window.h"
#include "platform/gui/application.h"

class CFractalApp {
  public:
    // Reads the settings and creates the main window; false when the display was refused.
    bool InitInstance(platform::Application& app);
    bool OnIdle(long count);
    CMainWindow* MainWindow() const { return m_window.get(); }

  private:
    std::unique_ptr<CMainWindow> m_window;
};
