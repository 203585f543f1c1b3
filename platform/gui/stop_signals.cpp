/*
 * Turns the first SIGINT or SIGTERM into an orderly close on the event loop, and separately
 * replaces Qt's handling of fatal messages with a short explanation and an exit. The signal
 * handler records the number and writes a byte to a pipe; a notifier drains the pipe and starts a
 * timer, which closes modal windows before calling the stored callback. Both parts keep their
 * state in globals, so there is one callback and one saved message handler at a time.
 */
#include "platform/gui/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gui/application.h"

namespace platform {

namespace {

// A signal handler may only write to a pipe; the loop reads it (the self-pipe way).
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;
std::function<void()> g_close;
QSocketNotifier* g_notifier = nullptr;

extern "C" void OnStopSignal(int sig) {
    g_signal = sig;
    // The next one is not caught: a program that does not close can still be stopped.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const char byte = 1;
    // The byte is only a wake-up; the signal number travels in g_signal. The pipe does not block,
    // so a full one cannot hang the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

// Dismisses the modal windows one by one, then closes.
void CloseWhenNoModal() {
    Application* app = Application::Instance();
    if (app && app->ModalDepth() > 0) {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        // A closed dialog leaves its modal scope only once its own event loop has returned. Going
        // back to the loop allows that, and the depth is tested again 10 ms later, until nested
        // dialogs are gone too.
        QTimer::singleShot(10, [] { CloseWhenNoModal(); });
        return;
    }
    if (g_close)
        g_close();
}

}  // namespace

bool CloseOnStopSignals(std::function<void()> close) {
    // The pipe is made once; a later call replaces the callback and arms the handlers again.
    // O_NONBLOCK also lets the draining loop end when the pipe is empty.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_close = std::move(close);
    if (!g_notifier) {
        // The application object must exist by now, as it becomes the notifier's parent.
        g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(g_notifier, &QSocketNotifier::activated, [] {
            char buf[16];
            while (::read(g_pipe[0], buf, sizeof buf) > 0) {
            }
            // From the loop itself, not from within whatever handler is running now.
            QTimer::singleShot(0, [] { CloseWhenNoModal(); });
        });
    }
    // Installed last, when the pipe, notifier and callback are ready for a signal that arrives at
    // once.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0;
}

int StopSignalReceived() {
    return g_signal;
}

namespace {

// Only the pointer is kept, so the string given to NoDisplayExit must stay valid while its handler
// is installed.
const char* g_program = "zelto";
QtMessageHandler g_previous = nullptr;

void ExitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (g_previous)
            g_previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string where;
    // A variable that is set but empty counts as unset. If both have a value, the message names
    // DISPLAY.
    if ((!display || !*display) && (!wayland || !*wayland))
        where = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else
        where = std::string("the display ") + (display && *display ? display : wayland) +
                " could not be opened";
    std::fprintf(stderr,
                 "%s: no display to show the window on (%s).\n"
                 "Run it in a desktop session, or headless with -platform offscreen; "
                 "zelto-render computes without a display.\n",
                 g_program, where.c_str());
    std::fflush(stderr);
    // Leaves without running destructors or exit handlers. Returning instead would let Qt abort
    // the process after a fatal message.
    std::_Exit(1);
}

}  // namespace

NoDisplayExit::NoDisplayExit(const char* program) {
    g_program = program;
    g_previous = qInstallMessageHandler(ExitOnFatal);
}

NoDisplayExit::~NoDisplayExit() {
    qInstallMessageHandler(g_previous);
}

}  // namespace platform
