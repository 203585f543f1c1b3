// Pieces the layer's own sources share: the surface widget that presents a framebuffer, and the
// hooks through which the test driver answers modal loops and records what the program shows.
// Not for use outside platform/gui and its tests.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/framebuffer.h"

namespace platform {

class Dialog;
class FrameWindow;
struct FileDialogParams;

namespace internal {

// The width a window needs for its caption to show whole in a title bar: the text in a bold
// face of the application's font and room for the frame's buttons. The window manager draws
// the bar in a font of its own, so this is an estimate with some margin.
int CaptionWidth(const std::string& caption);

// The free area (without panels) of the screen a widget is on, or of the primary screen for
// none; no value without a screen.
std::optional<QRect> FreeScreenArea(const QWidget* near);
// Where a frame of `size` at `at` goes to lie inside `free`: moved as little as may be, its top
// left kept on the area when it is larger.
QPoint ClampOnto(QPoint at, QSize size, const QRect& free);

// Presents a framebuffer through the current system palette. Palette changes re-present every
// surface with palette indices at once.
class Surface : public QWidget {
  public:
    explicit Surface(QWidget* parent, Framebuffer* fb = nullptr);
    ~Surface() override;
    void SetFramebuffer(Framebuffer* fb) { m_fb = fb; }
    Framebuffer* GetFramebuffer() const { return m_fb; }
    long PresentCount() const { return m_presents; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Framebuffer* m_fb = nullptr;
    int m_listener = 0;
    long m_presents = 0;
};

// Message box request as the driver sees it.
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    bool okCancel = false;
    bool systemModal = false;
    bool yesNo = false;
};

struct FileDialogAnswer {
    bool ok = false;
    std::string directory;           // DOS directory the names are in; empty: the initial one
    std::vector<std::string> names;  // as typed or selected
};

struct Hooks {
    // Each returns false when it does not take the request (the real window is shown then).
    std::function<bool(const MessageBoxRequest&, int& answer)> messageBox;
    std::function<bool(const FileDialogParams&, bool open, FileDialogAnswer& answer)> fileDialog;
    std::function<void(Dialog&)> dialogStarted;  // the dialog is initialised and about to run
    std::function<void(const std::string& title)> title;
    std::function<void(int id, bool enabled, bool checked)> menuState;
    std::function<void()> beep;
    std::function<void(const std::string& file, int command)> help;
};

Hooks& GetHooks();

// Frame windows alive, for the paint dispatch of the loop.
void RegisterFrame(FrameWindow* w);
void UnregisterFrame(FrameWindow* w);
// Delivers every pending program paint; true when one was delivered.
bool DispatchPendingPaints();

}  // namespace internal
}  // namespace platform
