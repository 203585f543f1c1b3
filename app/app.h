// The application object: start-up and the idle calls that drive the computation.
#pragma once

#include <memory>

#include "app/main_window.h"
#include "platform/gui/application.h"

class CFractalApp {
  public:
    // Creates the main window with the program's settings; false when the display was refused.
    bool InitInstance(platform::Application& app, const ProgramSettings& settings);
    bool OnIdle(long count);
    CMainWindow* MainWindow() const { return m_window.get(); }

  private:
    std::unique_ptr<CMainWindow> m_window;
};
