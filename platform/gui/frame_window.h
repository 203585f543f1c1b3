// The program's frame window: menu bar from a menu table, accelerators, two scroll bars with the
// old scroll codes, mouse messages in client coordinates, title, show modes, and a client area
// that is a persistent framebuffer. The program overrides the On... handlers.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/gui/framebuffer.h"
#include "platform/gui/types.h"
#include "platform/gui/window.h"

namespace platform {

// One menu item: text with '&' before the mnemonic and the key text after a tab
// ("Open &Image...\tF2"); command 0 makes a separator.
struct MenuItemDef {
    std::string_view text;
    int command = 0;
};

struct MenuPopupDef {
    std::string_view text;
    std::span<const MenuItemDef> items;
};

enum class Key {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    enter,
    escape,
    altLeft,
    altRight,
    shiftF2
};

struct AccelDef {
    Key key;
    int command = 0;
};

enum class ShowMode { normal, maximized, fullScreen };

// What a paint handler draws into: the client framebuffer, clipped to the update rectangle.
struct PaintContext {
    Framebuffer& fb;
    Rect update;
    Rect client;
};

class FrameWindow : public Window {
  public:
    FrameWindow(std::string_view title, std::span<const MenuPopupDef> menu,
                std::span<const AccelDef> accelerators);
    ~FrameWindow() override;

    // Handlers. Each call except OnPaint is an input message: the idle count restarts.
    virtual void OnPaint(PaintContext& pc);
    virtual void OnSize(int cx, int cy);
    virtual void OnCommand(int id);
    virtual void OnScroll(ScrollBarId bar, int code, int pos);
    virtual void OnMouse(MouseEvent event, unsigned flags, int x, int y);
    // The user asked to close the window; the default destroys it.
    virtual void OnClose();

    void SetTitle(std::string_view title);
    std::string Title() const;
    // A line of text under the client area; empty clears it.
    void SetStatusText(std::string_view text);
    std::string StatusText() const;

    // By command id; false when the menu has no such item.
    bool EnableMenuItem(int id, bool enabled);
    bool CheckMenuItem(int id, bool checked);
    bool MenuItemEnabled(int id) const;
    bool MenuItemChecked(int id) const;
    // Makes the menu bar show the current states (they show at once here; kept for the callers
    // that expect to ask for it).
    void DrawMenuBar();

    // A range of min..min hides the bar. The position is clamped to the range.
    void SetScrollRange(ScrollBarId bar, int min, int max, bool redraw = true);
    void SetScrollPos(ScrollBarId bar, int pos, bool redraw = true);
    int GetScrollPos(ScrollBarId bar) const;
    void GetScrollRange(ScrollBarId bar, int& min, int& max) const;
    bool ScrollBarVisible(ScrollBarId bar) const;

    // Full screen hides the menu bar and the scroll bars; the accelerators keep working and the
    // client area is the whole screen.
    void Show(ShowMode mode);
    ShowMode CurrentShowMode() const;
    bool IsVisible() const;

    // The client area's pixels, to draw outside a paint (what a client device context does).
    // The drawing is presented when the loop next runs.
    Framebuffer& ClientArea();
    Rect ClientRect() const;
    // The client area as it would be with neither scroll bar shown (the bars shown now give
    // their room back).
    Rect BareClientRect() const;
    // Sizes the frame so that its client area is cx x cy (with the scroll bars it shows now).
    void SetClientSize(int cx, int cy);
    // The same, but no larger than the screen's free area allows for the whole frame, which is
    // moved onto that area.
    void FitClientSize(int cx, int cy);
    // Moves the frame's top left corner to (x, y), kept on the screen's free area.
    void MoveTo(int x, int y);
    // The window in screen coordinates (the screen itself when full screen).
    Rect WindowRect() const;
    // Adds to the update rectangle; with erase, the next paint first fills it with the window
    // colour.
    void Invalidate(bool erase);
    void InvalidateRect(const Rect& r, bool erase);
    Rect UpdateRect() const;
    // Paints now when anything is invalid.
    void UpdateWindow();
    // Moves the client pixels by (dx, dy) and invalidates the uncovered strip (no erase).
    void ScrollWindow(int dx, int dy);

    // Hides and disables the window; the main window's destruction ends the loop.
    void Destroy();
    bool IsDestroyed() const;

    // As the user choosing the item: nothing happens when it is greyed. False without the item.
    bool ActivateMenuItem(int id);

    // The widgets behind the client area and the scroll bars (the test driver's way in).
    QWidget* ClientWidget() const;
    QWidget* ScrollBarWidget(ScrollBarId bar) const;

    // Program paints delivered and presentations made; for tests.
    long PaintCount() const;
    long PresentCount() const;

    struct Impl;
    Impl& Internals() { return *m_impl; }

  private:
    std::unique_ptr<Impl> m_impl;
};

// A plain child window inside a frame's client area (the default child class: erased with the
// window colour, no handlers of its own). Its pixels are a framebuffer of their own, presented
// over the frame's; it exists from construction to destruction.
class ChildWindow : public Window {
  public:
    ChildWindow(FrameWindow& parent, int id, const Rect& r);
    ~ChildWindow() override;

    int Id() const { return m_id; }
    Framebuffer& ClientArea();
    Rect ClientRect() const;
    // Sizes the frame so that its client area is cx x cy (with the scroll bars it shows now).
    void SetClientSize(int cx, int cy);
    // Where it lies in the parent's client area.
    Rect WindowRect() const { return m_rect; }

  private:
    int m_id;
    Rect m_rect;
    std::unique_ptr<Framebuffer> m_fb;
};

}  // namespace platform
