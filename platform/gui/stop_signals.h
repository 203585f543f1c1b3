// SIGINT and SIGTERM as a request to close, delivered in the event loop: a terminal's Ctrl+C or a
// session's shutdown then ends the program the way closing its window does.
#pragma once

#include <functional>

namespace platform {

// From now on the first SIGINT or SIGTERM calls `close` from the event loop, once any modal
// dialog, message box or file dialog has been dismissed (as cancelled), so that the handler never
// runs beneath one. A second signal ends the program at once, as the signal does by default.
// Returns false where the signals cannot be caught.
bool CloseOnStopSignals(std::function<void()> close);

// The signal that asked to close (SIGINT or SIGTERM), or 0.
int StopSignalReceived();

}  // namespace platform

namespace platform {

// While it lives, a display that cannot be opened (no DISPLAY or WAYLAND_DISPLAY, an X server
// that refuses) ends the program with exit status 1 and a message that says so, instead of the
// toolkit's abort. Put it around the creation of the Application.
class NoDisplayExit {
  public:
    explicit NoDisplayExit(const char* program);
    ~NoDisplayExit();
    NoDisplayExit(const NoDisplayExit&) = delete;
    NoDisplayExit& operator=(const NoDisplayExit&) = delete;
};

}  // namespace platform
