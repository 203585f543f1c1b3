/*
 * Drives the idle handler from a Qt timer and keeps the cursor state. An event filter on the Qt
 * application restarts the count at each key or mouse event, Arm sets the timer to fit the current
 * state, and Tick paints first and then makes the calls that are due. Anything that changes the
 * state must call Arm afterwards, or the timer keeps its old pace or stays stopped. The cursor
 * functions share globals that also work without an application object.
 */
#include "platform/gui/application.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <algorithm>

#include "platform/gui/frame_window.h"
#include "platform/gui/internal.h"

namespace platform {

namespace {

Application* g_app = nullptr;
int g_cursorCount = 0;
CursorShape g_cursorShape = CursorShape::arrow;
bool g_overrideSet = false;

void ApplyCursor() {
    if (!qApp)
        return;
    // A hidden cursor wins over the wait shape: the count is tested first when the override is
    // chosen below.
    bool plain = g_cursorCount >= 0 && g_cursorShape == CursorShape::arrow;
    if (plain) {
        if (g_overrideSet)
            QGuiApplication::restoreOverrideCursor();
        g_overrideSet = false;
        return;
    }
    QCursor c(g_cursorCount < 0 ? Qt::BlankCursor : Qt::WaitCursor);
    // Qt stacks override cursors. Changing the one already set keeps the stack at one entry, so a
    // single restore brings the normal cursor back.
    if (g_overrideSet) {
        QGuiApplication::changeOverrideCursor(c);
    } else {
        QGuiApplication::setOverrideCursor(c);
        g_overrideSet = true;
    }
}

bool IsInputEvent(QEvent::Type t) {
    switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct Application::Impl : QObject {
    // Declared first and so destroyed after the timer. It stays empty when the Qt application
    // already existed, which then outlives this object.
    std::unique_ptr<QApplication> ownApp;
    IdleHandler handler;
    bool paced = false;
    bool driven = false;
    bool wantIdle = true;  // the handler asked for more calls
    long count = 0;
    IdlePacer pacer;
    int modalDepth = 0;
    FrameWindow* mainWindow = nullptr;
    QTimer timer;

    // Installed on the application, this sees the events of its objects before they do. It only
    // observes: the base call returns false and the event goes on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsInputEvent(event->type()))
            Restart();
        return QObject::eventFilter(watched, event);
    }

    void Restart() {
        count = 0;
        pacer.Restart(IdlePacer::Clock::now());
        wantIdle = true;
        Arm();
    }

    bool Allowed() const {
        return modalDepth == 0 && QApplication::activePopupWidget() == nullptr &&
               QApplication::activeModalWidget() == nullptr;
    }

    // Starts or stops the loop's timer to match the state.
    void Arm() {
        if (driven || !handler || !wantIdle) {
            timer.stop();
            return;
        }
        // While a modal loop or menu runs, look now and then for its end: no input need follow.
        timer.setInterval(!Allowed() ? 20 : paced ? 1 : 0);
        timer.setTimerType(paced ? Qt::PreciseTimer : Qt::CoarseTimer);
        // start() on a running timer would begin its interval anew.
        if (!timer.isActive())
            timer.start();
    }

    bool Call(long c) {
        wantIdle = handler(c);
        return wantIdle;
    }

    void Tick() {
        internal::DispatchPendingPaints();
        if (!handler || !Allowed()) {
            Arm();
            return;
        }
        if (!paced) {
            // The count moves on before the handler runs, so a restart to 0 made during the call
            // is kept.
            Call(count++);
        } else {
            long last = pacer.LastDue(IdlePacer::Clock::now());
            // A stalled machine catches up on at most one second of counts.
            long first = std::max(pacer.Next(), last - IdlePacer::kCountsPerSecond + 1);
            // With Next at 100 and last at 103, the handler gets 100 to 103. After a stall with
            // last at 10100, it starts at 6101 and gets 4000 counts. Each count is marked
            // delivered before its call, so that a restart shows up as a changed Next. The handler
            // may also stop the idle calls, end the pacing or open a dialog, so these are tested
            // again each round.
            for (long c = first; c <= last && wantIdle && paced && Allowed(); ++c) {
                pacer.Delivered(c);
                count = c + 1;
                Call(c);
                // Input during the call restarted the count: the rest is no longer due.
                if (pacer.Next() != c + 1)
                    break;
            }
        }
        Arm();
    }
};

Application::Application(int& argc, char** argv) : m_impl(std::make_unique<Impl>()) {
    if (!qApp)
        m_impl->ownApp = std::make_unique<QApplication>(argc, argv);
    g_app = this;
    qApp->installEventFilter(m_impl.get());
    QObject::connect(&m_impl->timer, &QTimer::timeout, m_impl.get(), [this] { m_impl->Tick(); });
    m_impl->pacer.Restart(IdlePacer::Clock::now());
}

Application::~Application() {
    // The filter must go before m_impl is destroyed, as a Qt application created elsewhere lives
    // on.
    if (qApp)
        qApp->removeEventFilter(m_impl.get());
    m_impl->timer.stop();
    if (g_overrideSet && qApp)
        QGuiApplication::restoreOverrideCursor();
    g_overrideSet = false;
    g_cursorCount = 0;
    g_cursorShape = CursorShape::arrow;
    if (g_app == this)
        g_app = nullptr;
}

Application* Application::Instance() {
    return g_app;
}

void Application::SetIdleHandler(IdleHandler handler) {
    m_impl->handler = std::move(handler);
    m_impl->wantIdle = true;
    m_impl->Arm();
}

void Application::SetAnimationPacing(bool on) {
    if (m_impl->paced == on)
        return;
    m_impl->paced = on;
    if (!on) {
        // The plain count goes on from where the paced one was.
        m_impl->count = m_impl->pacer.Next();
        m_impl->Arm();
        return;
    }
    // The paced count goes on from where the plain count was.
    m_impl->pacer.Restart(
        IdlePacer::Clock::now() -
        std::chrono::nanoseconds(m_impl->count * 1000000000LL / IdlePacer::kCountsPerSecond));
    m_impl->pacer.Delivered(m_impl->count - 1);
    m_impl->Arm();
}

bool Application::AnimationPacing() const {
    return m_impl->paced;
}

void Application::SetMainWindow(FrameWindow* window) {
    m_impl->mainWindow = window;
}
FrameWindow* Application::MainWindow() const {
    return m_impl->mainWindow;
}

int Application::Run() {
    // A window that is already destroyed can no longer end the loop, so it is not entered.
    if (m_impl->mainWindow && m_impl->mainWindow->IsDestroyed())
        return 0;
    m_impl->Arm();
    return qApp->exec();
}

void Application::Quit(int code) {
    m_impl->timer.stop();
    qApp->exit(code);
}

void Application::NoteInput() {
    m_impl->Restart();
}

long Application::NextIdleCount() const {
    return m_impl->paced ? m_impl->pacer.Next() : m_impl->count;
}

bool Application::IdleAllowed() const {
    return m_impl->Allowed();
}

bool Application::IdleStep() {
    // Posted events go first, since they may restart the count or open something modal, and both
    // matter below.
    QCoreApplication::sendPostedEvents();
    internal::DispatchPendingPaints();
    if (!m_impl->handler || !m_impl->Allowed())
        return false;
    // The pacer moves on by one count without regard to the clock. Whether the handler had asked
    // for more calls is not tested here.
    if (m_impl->paced) {
        long c = m_impl->pacer.Next();
        m_impl->pacer.Delivered(c);
        m_impl->count = c + 1;
        m_impl->Call(c);
    } else {
        m_impl->Call(m_impl->count++);
    }
    return true;
}

void Application::SetDriven(bool driven) {
    m_impl->driven = driven;
    m_impl->Arm();
}

Application::ModalScope::ModalScope() {
    if (g_app) {
        ++g_app->m_impl->modalDepth;
        // Switches the timer to the slow look; the destructor arms it again for the normal pace.
        g_app->m_impl->Arm();
    }
}

Application::ModalScope::~ModalScope() {
    if (g_app) {
        --g_app->m_impl->modalDepth;
        g_app->m_impl->Arm();
    }
}

int Application::ModalDepth() const {
    return m_impl->modalDepth;
}

int ShowCursor(bool show) {
    // Calls add up: after two hides the count is -2, and one show leaves it at -1, still hidden.
    g_cursorCount += show ? 1 : -1;
    ApplyCursor();
    return g_cursorCount;
}

int CursorShowCount() {
    return g_cursorCount;
}
bool CursorVisible() {
    return g_cursorCount >= 0;
}

CursorShape SetCursorShape(CursorShape shape) {
    CursorShape old = g_cursorShape;
    g_cursorShape = shape;
    ApplyCursor();
    return old;
}

CursorShape CurrentCursorShape() {
    return g_cursorShape;
}

void MessageBeep() {
    auto& hooks = internal::GetHooks();
    // A beep hook, when set, takes the place of the real sound.
    if (hooks.beep) {
        hooks.beep();
        return;
    }
    QApplication::beep();
}

}  // namespace platform
