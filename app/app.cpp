#include "app/app.h"

bool CFractalApp::InitInstance(platform::Application& app, const ProgramSettings& settings) {
    m_window = std::make_unique<CMainWindow>(settings);
    if (!m_window->Display().created) {
        m_window->Destroy();
        return false;
    }
    app.SetMainWindow(m_window.get());
    app.SetIdleHandler([this](long count) { return OnIdle(count); });
    m_window->Show(platform::ShowMode::normal);
    // The size and place of the last session, else room for MAIN (640 x 480) without scroll
    // bars, where the screen has it.
    if (const std::optional<WindowPlace> last = ReadWindowPlace(WindowPlaceFile())) {
        m_window->FitClientSize(last->cx, last->cy);
        m_window->MoveTo(last->x, last->y);
    } else {
        m_window->FitClientSize(640, 480);
    }
    m_window->UpdateWindow();
    return true;
}

bool CFractalApp::OnIdle(long count) {
    return m_window && m_window->OnIdle(count);
}
