/*
 * Presents a Qt main window as a message-style frame: widget events are translated into calls of
 * the window's On methods, and drawing goes to a memory framebuffer that the client surface shows.
 * Invalidated areas are gathered into one rectangle and a single posted event leads to
 * UpdateWindow, which erases and paints it. Menu state, accelerators, scroll bars and pending
 * areas live in one Impl that the widgets reach by pointer, so it must outlive them. Destroying
 * only hides the window and sets a flag that stops painting and closing; the widgets go in the
 * destructor.
 */
#include "platform/gui/frame_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/gui/application.h"
#include "platform/gui/internal.h"
#include "platform/gui/palette.h"
#include "platform/gui/scroll_adapter.h"

namespace platform {

namespace {

// Private event type for a pending paint; it must differ from any other event type sent to the
// client surface.
const QEvent::Type kPaintRequest = static_cast<QEvent::Type>(QEvent::User + 41);

// Alt+Left, Alt+Right and Shift+F2 need exactly that modifier. The other keys ignore modifiers, so
// Ctrl+F5 gives f5. Masking drops the keypad flag, which lets the keypad arrows work with Alt too.
std::optional<Key> KeyOf(int qtKey, Qt::KeyboardModifiers mods = {}) {
    mods &= Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;
    if (mods == Qt::AltModifier && qtKey == Qt::Key_Left)
        return Key::altLeft;
    if (mods == Qt::AltModifier && qtKey == Qt::Key_Right)
        return Key::altRight;
    // Has to come before the function key range, which would otherwise turn Shift+F2 into plain
    // f2.
    if (mods == Qt::ShiftModifier && qtKey == Qt::Key_F2)
        return Key::shiftF2;
    // Relies on f1 to f12 being consecutive in Key: F5 is four past F1 and becomes f1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<Key>(static_cast<int>(Key::f1) + (qtKey - Qt::Key_F1));
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return Key::enter;
    if (qtKey == Qt::Key_Escape)
        return Key::escape;
    return std::nullopt;
}

void NoteInput() {
    if (Application* app = Application::Instance())
        app->NoteInput();
}

}  // namespace

// The state as the program set it, kept beside the action because Qt toggles a checkable action by
// itself when it is triggered.
struct MenuState {
    QAction* action = nullptr;
    bool enabled = true;
    bool checked = false;
};

class ClientSurface;

// A child takes the mouse messages over it and does nothing with them, as the default child
// window did: they do not reach the frame.
class ChildSurface : public internal::Surface {
  public:
    using Surface::Surface;

  protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

// Catches closing the window and the keys that reach the frame, for instance when the client
// surface does not have the focus.
class FrameWidget : public QMainWindow {
  public:
    explicit FrameWidget(FrameWindow::Impl* impl) : m_impl(impl) {}

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    FrameWindow::Impl* m_impl;
};

// The drawing area of the frame. It shows the framebuffer and turns mouse, wheel, key and size
// events into calls on the window, and it also receives the posted paint request.
class ClientSurface : public internal::Surface {
  public:
    ClientSurface(QWidget* parent, FrameWindow::Impl* impl);

  protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void Mouse(QMouseEvent* e, bool down);
    FrameWindow::Impl* m_impl;
};

struct FrameWindow::Impl {
    FrameWindow* self = nullptr;
    // Deleted by the window's destructor; the client surface and the scroll bars are its
    // descendants and go with it.
    FrameWidget* frame = nullptr;
    ClientSurface* client = nullptr;
    // Has the size of the client surface; resizeEvent keeps the two equal.
    Framebuffer fb{0, 0};
    std::map<int, MenuState> menu;
    std::vector<AccelDef> accels;
    ScrollAdapter hbar;
    ScrollAdapter vbar;
    // Area waiting to be painted, in client coordinates. The area to erase is gathered separately,
    // since an invalidation may ask for painting without a background fill.
    Rect update;
    Rect erase;
    // True from posting a paint request until it arrives, so many invalidations share one event.
    bool paintPosted = false;
    bool destroyed = false;
    // Set while OnPaint runs, so that an UpdateWindow call from inside it returns at once and does
    // not recurse.
    bool painting = false;
    ShowMode mode = ShowMode::normal;
    long paints = 0;
    // Wheel turns not yet worth a notch (fine-grained wheels and touchpads send fractions).
    int wheelX = 0, wheelY = 0;

    void PostPaint() {
        if (paintPosted || !client)
            return;
        paintPosted = true;
        // Low priority: input goes first, as paint messages came after the others.
        QCoreApplication::postEvent(client, new QEvent(kPaintRequest), Qt::LowEventPriority);
    }

    // The first entry with the key decides: if its menu item is disabled, later entries for the
    // same key are not tried. A command that has no menu item is sent regardless.
    void Accelerator(Key key) {
        for (const AccelDef& a : accels) {
            if (a.key != key)
                continue;
            // A command whose menu item is greyed is not sent.
            auto it = menu.find(a.command);
            if (it != menu.end() && !it->second.enabled)
                return;
            NoteInput();
            self->OnCommand(a.command);
            return;
        }
    }

    // The wheel clicks a bar's arrows: a line per scrolled line of each notch, and nothing where
    // no bar is shown to click (nothing to scroll, or the full-screen view).
    void Wheel(QPoint angle, bool shift) {
        // Shift turns a vertical wheel into a horizontal one: (0, 120) becomes (120, 0). A device
        // that already reports a horizontal turn is left alone.
        if (shift && angle.x() == 0)
            angle = QPoint(angle.y(), 0);
        Turn(wheelX, angle.x(), ScrollBarId::horizontal);
        Turn(wheelY, angle.y(), ScrollBarId::vertical);
    }

    // Adds a turn to the remainder and scrolls for whole notches. With three lines a notch, turns
    // of 80, 80 and 80 give nothing, then three lines with 40 left, then three lines with 0 left.
    // Division rounds toward zero, so negative turns work the same way: -160 is one notch with -40
    // left.
    void Turn(int& rest, int delta, ScrollBarId bar) {
        constexpr int kNotch = 120;
        ScrollAdapter& a = bar == ScrollBarId::horizontal ? hbar : vbar;
        // A hidden bar, or an event without movement on this axis, also drops the remainder, so an
        // old fraction does not add to a later turn.
        if (delta == 0 || !a.Visible()) {
            rest = 0;
            return;
        }
        rest += delta;
        const int notches = rest / kNotch;
        rest -= notches * kNotch;
        const int lines = std::abs(notches) * std::max(1, QApplication::wheelScrollLines());
        // Turning away from the user (a positive delta) scrolls up, or left.
        const int code = notches > 0 ? kLineUp : kLineDown;
        // OnScroll may destroy the window, hence the check before each line. The position is read
        // anew each time because the handler may have moved the bar.
        for (int i = 0; i < lines && !destroyed; ++i) {
            NoteInput();
            self->OnScroll(bar, code, a.Pos());
        }
    }

    // Full screen hides both bars; the other modes lift that hiding again.
    void ApplyBars() {
        bool full = mode == ShowMode::fullScreen;
        hbar.SetHidden(full);
        vbar.SetHidden(full);
    }
};

void FrameWidget::closeEvent(QCloseEvent* event) {
    // Qt must not close the window by itself. OnClose decides, and the window stays open unless it
    // leads to Destroy.
    event->ignore();
    if (m_impl->destroyed)
        return;
    NoteInput();
    m_impl->self->OnClose();
}

// A key known to KeyOf ends here even if no accelerator uses it; the rest go on to Qt.
void FrameWidget::keyPressEvent(QKeyEvent* event) {
    if (auto key = KeyOf(event->key(), event->modifiers())) {
        m_impl->Accelerator(*key);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

ClientSurface::ClientSurface(QWidget* parent, FrameWindow::Impl* impl)
    : Surface(parent, &impl->fb), m_impl(impl) {
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

bool ClientSurface::event(QEvent* e) {
    if (e->type() == kPaintRequest) {
        // Cleared before painting, so that an invalidation made during OnPaint can post the next
        // request.
        m_impl->paintPosted = false;
        m_impl->self->UpdateWindow();
        return true;
    }
    return Surface::event(e);
}

void ClientSurface::resizeEvent(QResizeEvent* e) {
    Surface::resizeEvent(e);
    // A resize to the size the framebuffer already has causes neither a repaint nor an OnSize
    // call.
    if (m_impl->fb.Width() == width() && m_impl->fb.Height() == height())
        return;
    // The framebuffer comes first, because ClientRect reads its size from it: Invalidate and
    // OnSize must already see the new one.
    m_impl->fb.Resize(width(), height());
    // The frame class redraws its whole client area when the size changes.
    m_impl->self->Invalidate(true);
    NoteInput();
    m_impl->self->OnSize(width(), height());
}

void ClientSurface::keyPressEvent(QKeyEvent* event) {
    if (auto key = KeyOf(event->key(), event->modifiers())) {
        m_impl->Accelerator(*key);
        return;
    }
    Surface::keyPressEvent(event);
}

void ClientSurface::wheelEvent(QWheelEvent* e) {
    // Accepted even when no bar is visible, so the event does not travel on to the parent widgets.
    e->accept();
    m_impl->Wheel(e->angleDelta(), e->modifiers() & Qt::ShiftModifier);
}

// On a release Qt no longer lists the released button, so a left release comes without kMkLButton
// unless another event state sets it again.
static unsigned FlagsOf(const QMouseEvent* e) {
    unsigned f = 0;
    if (e->buttons() & Qt::LeftButton)
        f |= kMkLButton;
    if (e->buttons() & Qt::RightButton)
        f |= kMkRButton;
    if (e->buttons() & Qt::MiddleButton)
        f |= kMkMButton;
    if (e->modifiers() & Qt::ShiftModifier)
        f |= kMkShift;
    if (e->modifiers() & Qt::ControlModifier)
        f |= kMkControl;
    return f;
}

void ClientSurface::Mouse(QMouseEvent* e, bool down) {
    int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
    // Without capture, a release outside the client area (or over a child) belongs to another
    // window.
    if (!down && (!rect().contains(x, y) || childAt(x, y)))
        return;
    MouseEvent kind;
    switch (e->button()) {
        case Qt::LeftButton:
            kind = down ? MouseEvent::leftDown : MouseEvent::leftUp;
            break;
        case Qt::RightButton:
            kind = down ? MouseEvent::rightDown : MouseEvent::rightUp;
            break;
        case Qt::MiddleButton:
            kind = down ? MouseEvent::middleDown : MouseEvent::middleUp;
            break;
        // Further buttons, such as the side buttons of a mouse, are dropped before they count as
        // input.
        default:
            return;
    }
    NoteInput();
    m_impl->self->OnMouse(kind, FlagsOf(e), x, y);
}

void ClientSurface::mouseDoubleClickEvent(QMouseEvent* e) {
    // For the right and middle buttons the second click of a pair is reported as an ordinary
    // press.
    if (e->button() != Qt::LeftButton) {
        Mouse(e, true);
        return;
    }
    int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
    NoteInput();
    m_impl->self->OnMouse(MouseEvent::leftDoubleClick, FlagsOf(e), x, y);
}

void ClientSurface::mouseMoveEvent(QMouseEvent* e) {
    int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
    // Qt keeps sending moves to the widget a button was pressed on, so those outside the client
    // area or over a child are dropped here.
    if (!rect().contains(x, y) || childAt(x, y))
        return;
    NoteInput();
    m_impl->self->OnMouse(MouseEvent::move, FlagsOf(e), x, y);
}

FrameWindow::FrameWindow(std::string_view title, std::span<const MenuPopupDef> menu,
                         std::span<const AccelDef> accelerators)
    : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    // Set before any widget exists, since the event handlers reach the window through it.
    d.self = this;
    // The accelerators are copied and the texts become Qt strings, so the caller's definitions
    // need not outlive the constructor.
    d.accels.assign(accelerators.begin(), accelerators.end());
    d.frame = new FrameWidget(&d);
    m_widget = d.frame;
    d.frame->setWindowTitle(QString::fromLatin1(title.data(), static_cast<int>(title.size())));

    for (const MenuPopupDef& popup : menu) {
        QMenu* m = d.frame->menuBar()->addMenu(
            QString::fromLatin1(popup.text.data(), static_cast<int>(popup.text.size())));
        for (const MenuItemDef& item : popup.items) {
            // Command 0 marks a separator, so it cannot serve as the id of a real item.
            if (item.command == 0) {
                m->addSeparator();
                continue;
            }
            // Qt shows the text after a tab as the key text, as the old menus did.
            QAction* a = m->addAction(
                QString::fromLatin1(item.text.data(), static_cast<int>(item.text.size())));
            int id = item.command;
            // If an id occurs twice, the later action takes the entry, and enabling or checking
            // then acts on that one.
            d.menu[id].action = a;
            // The frame is the context object, so the connection ends with the frame and its
            // captured pointer is not used afterwards.
            QObject::connect(a, &QAction::triggered, d.frame, [this, id] {
                auto& st = m_impl->menu[id];
                // The menu keeps the check state the program gave it.
                st.action->setChecked(st.checked);
                if (!st.enabled)
                    return;
                NoteInput();
                OnCommand(id);
            });
        }
    }

    // Made now, so that the client area does not shrink when a first text appears.
    d.frame->statusBar()->setSizeGripEnabled(false);
    // The client surface fills the top left cell, with the vertical bar to its right and the
    // horizontal one below. A bar that appears or goes therefore changes the client size.
    auto* central = new QWidget(d.frame);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    d.client = new ClientSurface(central, &d);
    auto* h = new QScrollBar(Qt::Horizontal, central);
    auto* v = new QScrollBar(Qt::Vertical, central);
    grid->addWidget(d.client, 0, 0);
    grid->addWidget(v, 0, 1);
    grid->addWidget(h, 1, 0);
    d.frame->setCentralWidget(central);
    // Makes one callback per bar, with the bar's id bound in, because the adapters pass on just a
    // code and a position.
    auto send = [this](ScrollBarId bar) {
        return [this, bar](int code, int pos) {
            NoteInput();
            OnScroll(bar, code, pos);
        };
    };
    d.hbar.Attach(h, send(ScrollBarId::horizontal));
    d.vbar.Attach(v, send(ScrollBarId::vertical));
    // This is the size of the frame widget; the client area is what the menu, status bar and
    // scroll bars leave of it.
    d.frame->resize(640, 480);
    d.client->setFocus();
    internal::RegisterFrame(this);
}

FrameWindow::~FrameWindow() {
    internal::UnregisterFrame(this);
    // The application must not keep a pointer to a window that is going away.
    if (Application* app = Application::Instance(); app && app->MainWindow() == this)
        app->SetMainWindow(nullptr);
    // Takes the client surface and bars along. Impl, which they point into, is a member and still
    // exists at this point.
    delete m_impl->frame;
}

void FrameWindow::OnPaint(PaintContext&) {}
void FrameWindow::OnSize(int, int) {}
void FrameWindow::OnCommand(int) {}
void FrameWindow::OnScroll(ScrollBarId, int, int) {}
void FrameWindow::OnMouse(MouseEvent, unsigned, int, int) {}
// Closing destroys the window by default. An override that wants to refuse, say after asking the
// user, simply does not call Destroy.
void FrameWindow::OnClose() {
    Destroy();
}

void FrameWindow::SetTitle(std::string_view title) {
    m_impl->frame->setWindowTitle(
        QString::fromLatin1(title.data(), static_cast<int>(title.size())));
    if (auto& hook = internal::GetHooks().title)
        hook(std::string(title));
}

std::string FrameWindow::Title() const {
    return m_impl->frame->windowTitle().toLatin1().toStdString();
}

// Returns false for an id that is not in the menu. The stored flag and the Qt action are changed
// together, as accelerators test the flag and the menu shows the action.
bool FrameWindow::EnableMenuItem(int id, bool enabled) {
    auto it = m_impl->menu.find(id);
    if (it == m_impl->menu.end())
        return false;
    it->second.enabled = enabled;
    it->second.action->setEnabled(enabled);
    if (auto& hook = internal::GetHooks().menuState)
        hook(id, enabled, it->second.checked);
    return true;
}

bool FrameWindow::CheckMenuItem(int id, bool checked) {
    auto it = m_impl->menu.find(id);
    if (it == m_impl->menu.end())
        return false;
    it->second.checked = checked;
    // An item becomes checkable when it is first checked, so items that are never checked do not
    // look like check items. It stays checkable afterwards.
    if (checked)
        it->second.action->setCheckable(true);
    it->second.action->setChecked(checked);
    if (auto& hook = internal::GetHooks().menuState)
        hook(id, it->second.enabled, checked);
    return true;
}

bool FrameWindow::MenuItemEnabled(int id) const {
    auto it = m_impl->menu.find(id);
    return it != m_impl->menu.end() && it->second.enabled;
}

bool FrameWindow::MenuItemChecked(int id) const {
    auto it = m_impl->menu.find(id);
    return it != m_impl->menu.end() && it->second.checked;
}

// Nothing to do: Qt redraws the menu bar itself when an action changes.
void FrameWindow::DrawMenuBar() {}

static ScrollAdapter& Bar(FrameWindow::Impl& d, ScrollBarId bar) {
    return bar == ScrollBarId::horizontal ? d.hbar : d.vbar;
}

// The unnamed last argument has no effect here.
void FrameWindow::SetScrollRange(ScrollBarId bar, int min, int max, bool) {
    Bar(*m_impl, bar).SetRange(min, max);
}

void FrameWindow::SetScrollPos(ScrollBarId bar, int pos, bool) {
    Bar(*m_impl, bar).SetPos(pos);
}

int FrameWindow::GetScrollPos(ScrollBarId bar) const {
    return Bar(*m_impl, bar).Pos();
}

void FrameWindow::GetScrollRange(ScrollBarId bar, int& min, int& max) const {
    min = Bar(*m_impl, bar).Min();
    max = Bar(*m_impl, bar).Max();
}

bool FrameWindow::ScrollBarVisible(ScrollBarId bar) const {
    return Bar(*m_impl, bar).Visible();
}

void FrameWindow::Show(ShowMode mode) {
    Impl& d = *m_impl;
    // Stored first, because ApplyBars reads the mode to decide whether the bars are hidden.
    d.mode = mode;
    d.frame->menuBar()->setVisible(mode != ShowMode::fullScreen);
    d.frame->statusBar()->setVisible(mode != ShowMode::fullScreen);
    d.ApplyBars();
    switch (mode) {
        case ShowMode::normal:
            d.frame->showNormal();
            break;
        case ShowMode::maximized:
            d.frame->showMaximized();
            break;
        case ShowMode::fullScreen:
            d.frame->showFullScreen();
            break;
    }
    d.client->setFocus();
    // Lay out now, so that the size message comes before the caller goes on.
    d.frame->layout()->activate();
    if (QWidget* c = d.frame->centralWidget())
        c->layout()->activate();
}

ShowMode FrameWindow::CurrentShowMode() const {
    return m_impl->mode;
}
bool FrameWindow::IsVisible() const {
    return m_impl->frame->isVisible();
}

Framebuffer& FrameWindow::ClientArea() {
    // Asked for before the caller has drawn, which works because update() merely schedules: the
    // surface is shown once control is back in the event loop.
    m_impl->client->update();
    return m_impl->fb;
}

// Measured on the framebuffer and not on the widget, so it is empty until the first resize event
// has arrived.
Rect FrameWindow::ClientRect() const {
    return Rect{0, 0, m_impl->fb.Width(), m_impl->fb.Height()};
}

// The client area as it would be with both bars gone: a client of 600 by 400 beside a vertical bar
// 16 wide gives 616 by 400.
Rect FrameWindow::BareClientRect() const {
    Rect r = ClientRect();
    const Impl& d = *m_impl;
    if (d.vbar.Visible() && d.vbar.Bar())
        r.right += d.vbar.Bar()->sizeHint().width();
    if (d.hbar.Visible() && d.hbar.Bar())
        r.bottom += d.hbar.Bar()->sizeHint().height();
    return r;
}

// Resizes the frame by what the client area lacks: to get 320 by 200 from 300 by 180, both sides
// of the frame grow by 20. Events are processed so that the resize reaches the framebuffer before
// it is measured again, which means handlers such as OnSize can run inside this call. After three
// tries the size is left as it is.
void FrameWindow::SetClientSize(int cx, int cy) {
    QWidget* frame = m_impl->frame;
    for (int i = 0; i < 3; ++i) {  // the scroll bars may come or go with the new size
        const Rect c = ClientRect();
        if (c.Width() == cx && c.Height() == cy)
            return;
        frame->resize(frame->width() + cx - c.Width(), frame->height() + cy - c.Height());
        QCoreApplication::processEvents();
    }
}

void FrameWindow::FitClientSize(int cx, int cy) {
    QWidget* frame = m_impl->frame;
    const std::optional<QRect> area = internal::FreeScreenArea(frame);
    if (!area) {
        SetClientSize(cx, cy);
        return;
    }
    const QRect free = *area;
    // What the frame adds around the client area: menu bar, borders, the title bar once mapped.
    const Rect c = ClientRect();
    const QRect outer = frame->frameGeometry();
    // All that is not client area: an outer width of 660 around a client of 640 gives 20.
    int extraX = outer.width() - c.Width();
    int extraY = outer.height() - c.Height();
    // Before the window manager has put its frame around the window, the title bar and borders
    // are not in the geometry yet: room for them is kept, or the first window (enlarged by a
    // scale factor most of all) would reach past the screen.
    if (outer == frame->geometry() && !frame->isFullScreen()) {
        // Equal outer and inner geometry means no window frame yet. A title bar of 24 and a border
        // of 1 would add 2 to the width and 26 to the height.
        const QStyle* style = frame->style();
        const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, frame);
        extraX += 2 * border;
        extraY += style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) + 2 * border;
    }
    // With 1024 free and 20 extra, a wish of 1200 becomes 1004. The lower limit of 1 keeps the
    // size positive on a very small area.
    SetClientSize(std::max(1, std::min(cx, free.width() - extraX)),
                  std::max(1, std::min(cy, free.height() - extraY)));
    // A scroll bar that came with the smaller size widened the frame again: the frame is held to
    // the area, the bar taking its room from the client area.
    const int decoX =
        frame->frameGeometry().width() - frame->width() + (extraX - (outer.width() - c.Width()));
    // Each of the two amounts is the decoration present now plus the room reserved above for one
    // still to come.
    const int decoY = frame->frameGeometry().height() - frame->height() +
                      (extraY - (outer.height() - c.Height()));
    // With 1024 free and a decoration of 2, a frame 1030 wide is cut to 1022. A side that already
    // fits keeps its size.
    if (frame->width() + decoX > free.width() || frame->height() + decoY > free.height()) {
        frame->resize(std::min(frame->width(), free.width() - decoX),
                      std::min(frame->height(), free.height() - decoY));
        QCoreApplication::processEvents();
    }
    const QRect now = frame->frameGeometry();
    // A window wholly inside the area stays where it is; one that sticks out is moved back.
    if (!free.contains(now))
        frame->move(internal::ClampOnto(now.topLeft(), now.size(), free));
}

void FrameWindow::SetStatusText(std::string_view text) {
    m_impl->frame->statusBar()->showMessage(
        QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

std::string FrameWindow::StatusText() const {
    return m_impl->frame->statusBar()->currentMessage().toStdString();
}

void FrameWindow::MoveTo(int x, int y) {
    QWidget* frame = m_impl->frame;
    // Moved first, so that the free area is asked for with the frame at its new place. Where no
    // area is known, the window stays at the given position.
    frame->move(x, y);
    const std::optional<QRect> area = internal::FreeScreenArea(frame);
    const QRect now = frame->frameGeometry();
    if (area && !area->contains(now))
        frame->move(internal::ClampOnto(now.topLeft(), now.size(), *area));
}

Rect FrameWindow::WindowRect() const {
    QRect g = m_impl->frame->frameGeometry();
    // The right and bottom edges lie one past the last pixel. QRect::right() would be one less:
    // left 10 and width 100 give 110 here, but 109 there.
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void FrameWindow::Invalidate(bool erase) {
    InvalidateRect(ClientRect(), erase);
}

void FrameWindow::InvalidateRect(const Rect& r, bool erase) {
    // Parts outside the client area are cut off; if nothing is left, no paint is posted.
    Rect c = Intersect(r, ClientRect());
    if (c.IsEmpty())
        return;
    m_impl->update = Union(m_impl->update, c);
    // Once asked for, erasing stays pending: a later call without erase does not take it back.
    if (erase)
        m_impl->erase = Union(m_impl->erase, c);
    m_impl->PostPaint();
}

Rect FrameWindow::UpdateRect() const {
    return m_impl->update;
}

// Paints the pending area at once. Callers may use it directly without waiting for the posted
// request, which then finds an empty area and does nothing.
void FrameWindow::UpdateWindow() {
    Impl& d = *m_impl;
    if (d.update.IsEmpty() || d.destroyed || d.painting)
        return;
    Rect update = d.update;
    Rect erase = d.erase;
    // Emptied before OnPaint runs, so an area invalidated while painting is kept for the next
    // round and not lost.
    d.update = Rect{};
    d.erase = Rect{};
    d.painting = true;
    // The clip holds both the erase and OnPaint to the pending area, and is lifted again
    // afterwards for drawing outside of paints.
    d.fb.SetClip(update);
    if (!erase.IsEmpty())
        d.fb.Fill(erase, SysColor(SysColorId::window));
    PaintContext pc{d.fb, update, ClientRect()};
    ++d.paints;
    OnPaint(pc);
    d.fb.ResetClip();
    d.painting = false;
    d.client->update();
}

// Moves the pixels already drawn and invalidates the strip that was uncovered. In a client of 300
// by 200, dy = -20 moves the picture up and leaves rows 180 to 199 to paint. The min and max keep
// the strip inside the client area when the distance exceeds its size.
void FrameWindow::ScrollWindow(int dx, int dy) {
    Rect c = ClientRect();
    m_impl->fb.Scroll(dx, dy, c);
    m_impl->client->update();
    Rect strip;
    if (dx > 0)
        strip = Union(strip, Rect{0, 0, std::min(dx, c.right), c.bottom});
    if (dx < 0)
        strip = Union(strip, Rect{std::max(0, c.right + dx), 0, c.right, c.bottom});
    if (dy > 0)
        strip = Union(strip, Rect{0, 0, c.right, std::min(dy, c.bottom)});
    if (dy < 0)
        strip = Union(strip, Rect{0, std::max(0, c.bottom + dy), c.right, c.bottom});
    // No background fill is requested for the strip, so OnPaint has to cover it completely.
    InvalidateRect(strip, false);
}

void FrameWindow::Destroy() {
    Impl& d = *m_impl;
    if (d.destroyed)
        return;
    // Set before hiding, so events that follow from it already find the window destroyed. The
    // object itself stays usable for queries until its destructor runs.
    d.destroyed = true;
    d.frame->hide();
    Application* app = Application::Instance();
    // Ends the application only when the main window goes; other frames just disappear.
    if (app && app->MainWindow() == this)
        app->Quit();
}

bool FrameWindow::ActivateMenuItem(int id) {
    auto it = m_impl->menu.find(id);
    if (it == m_impl->menu.end())
        return false;
    // Takes the same path as a user's choice, through the handler connected in the constructor. Qt
    // does not trigger a disabled action, so true means that the item exists, not that its command
    // ran.
    it->second.action->trigger();
    return true;
}

QWidget* FrameWindow::ClientWidget() const {
    return m_impl->client;
}

QWidget* FrameWindow::ScrollBarWidget(ScrollBarId bar) const {
    return Bar(*m_impl, bar).Bar();
}

bool FrameWindow::IsDestroyed() const {
    return m_impl->destroyed;
}
long FrameWindow::PaintCount() const {
    return m_impl->paints;
}
long FrameWindow::PresentCount() const {
    return m_impl->client->PresentCount();
}

// Gives the child a framebuffer of its own, filled with the window colour, and places its surface
// at r in the parent's client coordinates. Being a Qt child of the client surface, it is what
// childAt finds there, so the frame gets no mouse messages over it.
ChildWindow::ChildWindow(FrameWindow& parent, int id, const Rect& r)
    : m_id(id), m_rect(r), m_fb(std::make_unique<Framebuffer>(r.Width(), r.Height())) {
    m_fb->Fill(m_fb->Bounds(), SysColor(SysColorId::window));
    auto* s = new ChildSurface(parent.ClientWidget(), m_fb.get());
    s->setGeometry(r.left, r.top, r.Width(), r.Height());
    s->show();
    m_widget = s;
}

ChildWindow::~ChildWindow() {
    // The surface goes first, while the framebuffer it shows still exists; members are released
    // after this body.
    delete m_widget;
}

Framebuffer& ChildWindow::ClientArea() {
    m_widget->update();
    return *m_fb;
}

// Starts at 0, 0 whatever the child's place in the parent, and keeps the size given at
// construction.
Rect ChildWindow::ClientRect() const {
    return Rect{0, 0, m_rect.Width(), m_rect.Height()};
}

}  // namespace platform
