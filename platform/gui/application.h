// The application object: the Qt application, the message loop with its idle calls, the cursor
// and the beep.
//
// Idle calls: whenever the queue is empty the loop calls the idle handler with a count that
// restarts at 0 after each input message (keys, mouse, commands, scroll bars, size, close). No
// idle call is made while a modal dialog, message box, file dialog or menu is open. While the
// program says an animation runs, the count follows a steady clock of 4,000 counts a second and
// the process sleeps between counts; otherwise calls come as fast as the loop allows.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class FrameWindow;

// The pacing clock as a pure calculation: counts due at a time since the last restart.
class IdlePacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr long kCountsPerSecond = 4000;

    // Count 0 is due at t.
    void Restart(Clock::time_point t) {
        m_start = t;
        m_next = 0;
    }
    // The last count due at t (-1 before the start).
    long LastDue(Clock::time_point t) const {
        if (t < m_start)
            return -1;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - m_start).count();
        return static_cast<long>(ns * kCountsPerSecond / 1000000000LL);
    }
    long Next() const { return m_next; }
    void Delivered(long count) { m_next = count + 1; }
    // When the next count falls due.
    Clock::time_point NextDue() const {
        return m_start + std::chrono::nanoseconds(m_next * 1000000000LL / kCountsPerSecond);
    }

  private:
    Clock::time_point m_start{};
    long m_next = 0;
};

class Application {
  public:
    // Returns true to be called again while the queue stays empty.
    using IdleHandler = std::function<bool(long count)>;

    // Creates the Qt application when none exists yet.
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Instance();

    void SetIdleHandler(IdleHandler handler);
    // The program says whether an animation runs (paced idle calls).
    void SetAnimationPacing(bool on);
    bool AnimationPacing() const;

    // The window whose destruction ends the loop.
    void SetMainWindow(FrameWindow* window);
    FrameWindow* MainWindow() const;

    // Runs the loop until the main window is destroyed or Quit is called.
    int Run();
    void Quit(int code = 0);

    // An input message arrived: the idle count restarts at 0.
    void NoteInput();
    // The count the next idle call receives.
    long NextIdleCount() const;
    // False while a modal dialog, message box, file dialog or menu is open.
    bool IdleAllowed() const;
    // Delivers pending paints, then makes one idle call if allowed, with the next count (paced
    // or not: the test driver steps through counts without waiting). True when a call was made.
    bool IdleStep();
    // Stops the loop's own idle calls; the test driver makes them instead.
    void SetDriven(bool driven);

    // Modal loops of the layer mark themselves with this.
    class ModalScope {
      public:
        ModalScope();
        ~ModalScope();
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
    };
    int ModalDepth() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> m_impl;
};

// The cursor's show count: visible while >= 0. Returns the new count.
int ShowCursor(bool show);
int CursorShowCount();
bool CursorVisible();

// Keeps the cursor visible while a dialog the user must see is up, also where it was hidden (the
// zoom view): a count above 0 is undone at once, else the count goes back at the end of the scope.
class VisibleCursor {
  public:
    VisibleCursor() : m_restore(ShowCursor(true) <= 0) {
        if (!m_restore)
            ShowCursor(false);
    }
    ~VisibleCursor() {
        if (m_restore)
            ShowCursor(false);
    }
    VisibleCursor(const VisibleCursor&) = delete;
    VisibleCursor& operator=(const VisibleCursor&) = delete;

  private:
    bool m_restore;
};

enum class CursorShape { arrow, wait };
// Returns the shape set before.
CursorShape SetCursorShape(CursorShape shape);
CursorShape CurrentCursorShape();

// The standard beep.
void MessageBeep();

}  // namespace platform
