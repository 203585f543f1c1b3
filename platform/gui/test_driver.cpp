/*
 * Stands in for the user: it fills the shared hooks with callbacks that record what the program
 * shows and answer its dialogs from queues, oldest answer first. Queue an answer before the action
 * that opens the dialog, because the callback takes it while that action is still running. Input
 * goes to the real widgets as synchronous Qt events or direct calls, so handlers have run when a
 * method returns. Idle work and painting advance only as far as the caller asks, through the idle
 * and event methods.
 */
#include "platform/gui/test_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/gui/application.h"
#include "platform/gui/internal.h"

namespace platform {

namespace {

// `held` is the button state after the event, as Qt defines it: a press includes its own button, a
// release does not.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPointF pos) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void SendKey(QWidget* w, int qtKey, const QString& text = {},
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

// Gives the bare key; Alt and Shift must be added by the caller, as PressKey does. The final line
// relies on the remaining keys following f1 in order, as Qt's do: two places after f1 gives Key_F1
// + 2, which is Key_F3.
int QtKey(Key k) {
    if (k == Key::altLeft)
        return Qt::Key_Left;
    if (k == Key::altRight)
        return Qt::Key_Right;
    if (k == Key::shiftF2)
        return Qt::Key_F2;
    if (k == Key::enter)
        return Qt::Key_Return;
    if (k == Key::escape)
        return Qt::Key_Escape;
    return Qt::Key_F1 + (static_cast<int>(k) - static_cast<int>(Key::f1));
}

// Only the three button bits count; Shift and Control flags are ignored. For example, 0x0011 gives
// left and middle.
Qt::MouseButtons HeldButtons(unsigned held) {
    Qt::MouseButtons b;
    if (held & kMkLButton)
        b |= Qt::LeftButton;
    if (held & kMkRButton)
        b |= Qt::RightButton;
    if (held & kMkMButton)
        b |= Qt::MiddleButton;
    return b;
}

}  // namespace

// Like the other builders, this only queues a step. The arguments are captured by value because
// the step runs later, when RunScript has an open dialog.
DialogScript& DialogScript::SetText(int id, std::string text) {
    steps.push_back([id, text](Dialog& d) { d.SetItemText(id, text); });
    return *this;
}

DialogScript& DialogScript::Type(int id, std::string text) {
    steps.push_back([id, text](Dialog& d) {
        QWidget* w = d.ItemWidget(id);
        if (!w)
            return;
        w->setFocus();
        for (char c : text) {
            // Qt names letter keys by their capitals, so 'a' is sent as key 0x41 with the text
            // "a". Backspace has its own key code outside that scheme. Each byte is one Latin-1
            // character, so multi-byte text would arrive as several keys.
            int key =
                c == '\b' ? int{Qt::Key_Backspace} : int{QChar::fromLatin1(c).toUpper().unicode()};
            SendKey(w, key, QString(QChar::fromLatin1(c)));
        }
    });
    return *this;
}

DialogScript& DialogScript::Check(int id, bool checked) {
    steps.push_back([id, checked](Dialog& d) {
        auto* b = qobject_cast<QAbstractButton*>(d.ItemWidget(id));
        // A click as the user makes it, so that the button notifies.
        if (b && b->isChecked() != checked)
            b->click();
    });
    return *this;
}

// QComboBox emits activated only for a user's choice, not for a selection set in code, so the
// signal is raised by hand. Items that are not combo boxes just get the selection.
DialogScript& DialogScript::Select(int id, int index) {
    steps.push_back([id, index](Dialog& d) {
        d.SetListSelection(id, index);
        // As the user's choice, it notifies.
        if (auto* c = qobject_cast<QComboBox*>(d.ItemWidget(id)))
            Q_EMIT c->activated(index);
    });
    return *this;
}

DialogScript& DialogScript::ClickArrow(int id, bool upperOrLeft, int times) {
    steps.push_back([id, upperOrLeft, times](Dialog& d) {
        QWidget* w = d.ItemWidget(id);
        if (!w)
            return;
        // Stacked arrows are split across the height, side-by-side ones across the width.
        bool horizontal = w->width() > w->height();
        // Aims at the middle of the chosen half. A 40 by 20 control is side by side, so its right
        // arrow is clicked at (30, 10); a square one counts as stacked.
        QPointF at =
            horizontal
                ? QPointF(upperOrLeft ? w->width() * 0.25 : w->width() * 0.75, w->height() / 2.0)
                : QPointF(w->width() / 2.0, upperOrLeft ? w->height() * 0.25 : w->height() * 0.75);
        for (int i = 0; i < times; ++i) {
            SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
            SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        }
    });
    return *this;
}

// A real button is clicked through Qt, so a disabled one stays silent. Any other id, even one
// without a widget, is sent to the dialog as a click command.
DialogScript& DialogScript::Press(int id) {
    steps.push_back([id](Dialog& d) {
        if (auto* b = qobject_cast<QAbstractButton*>(d.ItemWidget(id))) {
            b->click();
        } else {
            d.SendCommand(id, kBnClicked);
        }
    });
    return *this;
}

DialogScript& DialogScript::Key(platform::Key key) {
    steps.push_back([key](Dialog& d) {
        // With no focused control the key goes to the dialog itself.
        QWidget* target = d.Widget()->focusWidget() ? d.Widget()->focusWidget() : d.Widget();
        SendKey(target, QtKey(key));
    });
    return *this;
}

// Whatever fn captures by reference must still exist when the dialog runs the script.
DialogScript& DialogScript::Inspect(std::function<void(Dialog&)> fn) {
    steps.push_back(std::move(fn));
    return *this;
}

// Create the driver after the Application, or the loop is not switched to driven mode. There is
// one set of hooks, so a second driver would take over from the first.
TestDriver::TestDriver() {
    auto& h = internal::GetHooks();
    // A box without a queued answer gets Yes or OK and, unlike the other dialogs, does not raise
    // m_unanswered.
    h.messageBox = [this](const internal::MessageBoxRequest& r, int& answer) {
        m_messages.push_back({r.text, r.caption, r.okCancel, r.systemModal, r.yesNo});
        if (m_boxAnswers.empty()) {
            answer = r.yesNo ? kIdYes : kIdOk;
        } else {
            answer = m_boxAnswers.front();
            m_boxAnswers.erase(m_boxAnswers.begin());
        }
        return true;
    };
    h.fileDialog = [this](const FileDialogParams& p, bool open, internal::FileDialogAnswer& a) {
        m_files.push_back({open, p});
        // Running out of answers is counted and reported as a cancelled dialog, so the program
        // never waits for a user.
        if (m_fileAnswers.empty()) {
            ++m_unanswered;
            a.ok = false;
            return true;
        }
        FileAnswer f = m_fileAnswers.front();
        m_fileAnswers.erase(m_fileAnswers.begin());
        a.ok = f.ok;
        a.directory = f.directory;
        a.names = f.names;
        return true;
    };
    h.dialogStarted = [this](Dialog& d) { RunScript(d); };
    h.title = [this](const std::string& t) { m_titles.push_back(t); };
    h.menuState = [this](int id, bool enabled, bool checked) {
        m_menu.push_back({id, enabled, checked});
    };
    h.beep = [this] { ++m_beeps; };
    h.help = [this](const std::string& file, int command) { m_help.emplace_back(file, command); };
    if (Application* app = Application::Instance())
        app->SetDriven(true);
}

TestDriver::~TestDriver() {
    // The callbacks capture this, so they must be gone before the driver is. The whole set is
    // reset, including hooks installed by anyone else.
    internal::GetHooks() = internal::Hooks{};
    if (Application* app = Application::Instance())
        app->SetDriven(false);
}

void TestDriver::AnswerMessageBox(int answer) {
    m_boxAnswers.push_back(answer);
}
void TestDriver::AnswerFileDialog(FileAnswer answer) {
    m_fileAnswers.push_back(std::move(answer));
}
void TestDriver::AnswerDialog(DialogScript script) {
    m_scripts.push_back(std::move(script));
}

void TestDriver::RunScript(Dialog& d) {
    m_dialogs.emplace_back(d.Template().caption);
    if (m_scripts.empty()) {
        ++m_unanswered;
        // Nobody else would end the modal dialog, so a missing script cancels it.
        d.SendCommand(kIdCancel, kBnClicked);
        return;
    }
    // The script leaves the queue before its first step: a step may open a nested dialog, which
    // re-enters this method and must find the next script at the front.
    DialogScript script = std::move(m_scripts.front());
    m_scripts.erase(m_scripts.begin());
    for (auto& step : script.steps) {
        // A step may have closed the dialog; the remaining steps are then dropped.
        if (!d.IsRunning())
            return;
        // Owner-draw requests and other posted work land before each step.
        QCoreApplication::sendPostedEvents();
        step(d);
    }
    // Work posted by the last step may still close the dialog, so it is delivered before deciding
    // whether to cancel.
    QCoreApplication::sendPostedEvents();
    if (d.IsRunning())
        d.SendCommand(kIdCancel, kBnClicked);
}

bool TestDriver::ChooseMenu(FrameWindow& w, int id) {
    return w.ActivateMenuItem(id);
}

// Restores the modifier that QtKey drops: altLeft becomes Key_Left with Alt. The client widget
// receives the key whatever has the focus.
void TestDriver::PressKey(FrameWindow& w, Key key) {
    const Qt::KeyboardModifiers mods = key == Key::altLeft || key == Key::altRight ? Qt::AltModifier
                                       : key == Key::shiftF2 ? Qt::ShiftModifier
                                                             : Qt::NoModifier;
    SendKey(w.ClientWidget(), QtKey(key), {}, mods);
}

// Callers need not count the changing button in `held`: leftDown with kMkRButton reports left and
// right, and leftUp with kMkLButton reports none.
void TestDriver::Mouse(FrameWindow& w, MouseEvent event, int x, int y, unsigned held) {
    QWidget* c = w.ClientWidget();
    QPointF at(x, y);
    Qt::MouseButtons buttons = HeldButtons(held);
    switch (event) {
        case MouseEvent::leftDown:
            SendMouse(c, QEvent::MouseButtonPress, Qt::LeftButton, buttons | Qt::LeftButton, at);
            break;
        case MouseEvent::leftUp:
            SendMouse(c, QEvent::MouseButtonRelease, Qt::LeftButton, buttons & ~Qt::LeftButton, at);
            break;
        case MouseEvent::middleDown:
            SendMouse(c, QEvent::MouseButtonPress, Qt::MiddleButton, buttons | Qt::MiddleButton,
                      at);
            break;
        case MouseEvent::middleUp:
            SendMouse(c, QEvent::MouseButtonRelease, Qt::MiddleButton, buttons & ~Qt::MiddleButton,
                      at);
            break;
        case MouseEvent::rightDown:
            SendMouse(c, QEvent::MouseButtonPress, Qt::RightButton, buttons | Qt::RightButton, at);
            break;
        case MouseEvent::rightUp:
            SendMouse(c, QEvent::MouseButtonRelease, Qt::RightButton, buttons & ~Qt::RightButton,
                      at);
            break;
        case MouseEvent::move:
            // Qt expects no causing button for a move; the held ones go in the button state.
            SendMouse(c, QEvent::MouseMove, Qt::NoButton, buttons, at);
            break;
        // Sends just this one event; the first click and the final release are separate calls.
        case MouseEvent::leftDoubleClick:
            SendMouse(c, QEvent::MouseButtonDblClick, Qt::LeftButton, buttons | Qt::LeftButton, at);
            break;
    }
}

void TestDriver::ScrollBar(FrameWindow& w, ScrollBarId bar, int code) {
    auto* sb = static_cast<QScrollBar*>(w.ScrollBarWidget(bar));
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (code) {
        case kLineUp:
            action = QAbstractSlider::SliderSingleStepSub;
            break;
        case kLineDown:
            action = QAbstractSlider::SliderSingleStepAdd;
            break;
        case kPageUp:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case kPageDown:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        case kTop:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case kBottom:
            action = QAbstractSlider::SliderToMaximum;
            break;
        // Thumb codes and kEndScroll have no matching slider action and do nothing here; DragThumb
        // moves the thumb.
        default:
            return;
    }
    // The bar applies its own step sizes and stops at its range limits, as for a user's click.
    sb->triggerAction(action);
}

void TestDriver::Wheel(FrameWindow& w, int dx, int dy, bool shift) {
    QWidget* c = w.ClientWidget();
    const QPointF at(c->width() / 2.0, c->height() / 2.0);
    // The empty QPoint is the pixel delta, which leaves the handler only the angle delta, as with
    // an ordinary notched wheel.
    QWheelEvent e(at, c->mapToGlobal(at), QPoint(), QPoint(dx, dy), Qt::NoButton,
                  shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c, &e);
}

void TestDriver::DragThumb(FrameWindow& w, ScrollBarId bar, int pos) {
    auto* sb = static_cast<QScrollBar*>(w.ScrollBarWidget(bar));
    // The order imitates a drag: sliderMoved is emitted only while the slider is down, and letting
    // go emits sliderReleased. Qt limits pos to the bar's range.
    sb->setSliderDown(true);
    sb->setSliderPosition(pos);
    sb->setSliderDown(false);
}

void TestDriver::Close(FrameWindow& w) {
    // Goes through the widget's close event, so the window can still refuse.
    w.Widget()->close();
}

void TestDriver::SendCommand(FrameWindow& w, int id) {
    // No Qt event carries this command, so the application is told of the input explicitly, before
    // the handler runs.
    if (Application* app = Application::Instance())
        app->NoteInput();
    w.OnCommand(id);
}

// Paints come last so that areas invalidated by the delivered events are drawn in the same call.
void TestDriver::ProcessEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    internal::DispatchPendingPaints();
}

long TestDriver::RunIdle(long n) {
    Application* app = Application::Instance();
    long made = 0;
    for (long i = 0; i < n && app; ++i) {
        // A refused step ends the run and is not counted, so the result can be less than n;
        // without an Application it is 0.
        if (!app->IdleStep())
            break;
        ++made;
    }
    return made;
}

// Events and paints are delivered before each check, so cond sees their effects. With maxCalls =
// 3, cond is tested before each of the three steps and once after the last; with 0 it is tested
// once.
bool TestDriver::RunIdleUntil(const std::function<bool()>& cond, long maxCalls) {
    Application* app = Application::Instance();
    for (long i = 0; i < maxCalls; ++i) {
        QCoreApplication::sendPostedEvents();
        internal::DispatchPendingPaints();
        if (cond())
            return true;
        // An idle step that was refused ends the wait early, and cond has the final word.
        if (!app || !app->IdleStep())
            return cond();
    }
    return cond();
}

// Pending work is delivered first, then the widget is rendered into a one-pixel image. The mask
// drops the alpha byte, so 0xFFC0C0C0 compares equal to PackRgb's 0x00C0C0C0.
std::uint32_t TestDriver::PresentedPixel(FrameWindow& w, int x, int y) {
    ProcessEvents();
    QImage img = w.ClientWidget()->grab(QRect(x, y, 1, 1)).toImage();
    return img.pixel(0, 0) & 0xFFFFFF;
}

// Delivers no events first, so drawing that still waits for a paint is not in the result; call
// ProcessEvents beforehand if it matters.
std::uint32_t TestDriver::RawPixel(FrameWindow& w, int x, int y) {
    return w.ClientArea().Pixel(x, y);
}

}  // namespace platform
