// The scripted test driver: runs the real windows (on Qt's offscreen platform in tests), answers
// message boxes, file dialogs and modal dialogs from a script, records what the program shows,
// sends it commands, keys and mouse events, makes the idle calls itself and reads pixels.
//
// While a driver exists the loop makes no idle calls of its own: RunIdle and RunIdleUntil make
// them, one count after the other (also when paced), so a test never waits on a clock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/frame_window.h"

namespace platform {

class TestDriver;

// Steps run in order inside a modal dialog once it is initialised. The last one usually presses
// a button; a script that leaves the dialog open ends it with Cancel.
class DialogScript {
  public:
    DialogScript& SetText(int id, std::string text);
    // Types characters one by one as keys, through any character filter.
    DialogScript& Type(int id, std::string text);
    DialogScript& Check(int id, bool checked);
    // Chooses a drop-down list's entry as the user does (it notifies).
    DialogScript& Select(int id, int index);
    // Clicks the upper (or left) or the lower (or right) arrow of a MicroScroll control.
    DialogScript& ClickArrow(int id, bool upperOrLeft, int times = 1);
    DialogScript& Press(int id);
    DialogScript& Key(platform::Key key);  // enter or escape, to the focused control
    DialogScript& Inspect(std::function<void(Dialog&)> fn);

    using Step = std::function<void(Dialog&)>;
    std::vector<Step> steps;
};

class TestDriver {
  public:
    struct MessageRecord {
        std::string text;
        std::string caption;
        bool okCancel = false;
        bool systemModal = false;
        bool yesNo = false;
    };
    struct MenuRecord {
        int id = 0;
        bool enabled = false;
        bool checked = false;
    };
    struct FileDialogRecord {
        bool open = false;
        FileDialogParams params;  // as the program passed them
    };
    struct FileAnswer {
        bool ok = true;
        std::string directory;  // DOS; empty: the dialog's initial directory
        std::vector<std::string> names;
    };

    TestDriver();
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    // Answers, taken in order. Without one, a message box is answered OK (Yes), a file dialog is
    // cancelled and a modal dialog is cancelled (each recorded as unanswered).
    void AnswerMessageBox(int answer);
    void AnswerFileDialog(FileAnswer answer);
    void AnswerDialog(DialogScript script);

    const std::vector<MessageRecord>& Messages() const { return m_messages; }
    const std::vector<std::string>& Titles() const { return m_titles; }
    const std::vector<MenuRecord>& MenuChanges() const { return m_menu; }
    const std::vector<FileDialogRecord>& FileDialogs() const { return m_files; }
    const std::vector<std::string>& DialogCaptions() const { return m_dialogs; }
    const std::vector<std::pair<std::string, int>>& HelpCalls() const { return m_help; }
    int Beeps() const { return m_beeps; }
    int Unanswered() const { return m_unanswered; }

    // Input, as the user gives it.
    bool ChooseMenu(FrameWindow& w, int id);
    void PressKey(FrameWindow& w, Key key);
    // Presses, releases or moves with the given buttons held (kMk... flags) at client x, y.
    void Mouse(FrameWindow& w, MouseEvent event, int x, int y, unsigned held = 0);
    // A scroll-bar action: kLineUp, kLineDown, kPageUp, kPageDown, kTop or kBottom.
    void ScrollBar(FrameWindow& w, ScrollBarId bar, int code);
    // Turns the mouse wheel over the client area by the given eighths of a degree (120 a notch;
    // positive away from the user, or to the left), with Shift held or not.
    void Wheel(FrameWindow& w, int dx, int dy, bool shift = false);
    // Drags the thumb to pos and releases it.
    void DragThumb(FrameWindow& w, ScrollBarId bar, int pos);
    void Close(FrameWindow& w);
    // A command sent straight to the window (no menu state applies).
    void SendCommand(FrameWindow& w, int id);

    // Delivers posted events and pending paints.
    void ProcessEvents();
    // Makes up to n idle calls; returns how many were made (none while a modal loop runs).
    long RunIdle(long n);
    // Idle calls until cond holds (checked before each call); false when maxCalls ran out.
    bool RunIdleUntil(const std::function<bool()>& cond, long maxCalls);

    // What the screen shows at a client pixel, read back through the presenting widget.
    std::uint32_t PresentedPixel(FrameWindow& w, int x, int y);
    // The client framebuffer's raw pixel (index or 0x00RRGGBB).
    std::uint32_t RawPixel(FrameWindow& w, int x, int y);

  private:
    void RunScript(Dialog& d);

    std::vector<int> m_boxAnswers;
    std::vector<FileAnswer> m_fileAnswers;
    std::vector<DialogScript> m_scripts;
    std::vector<MessageRecord> m_messages;
    std::vector<std::string> m_titles;
    std::vector<MenuRecord> m_menu;
    std::vector<FileDialogRecord> m_files;
    std::vector<std::string> m_dialogs;
    std::vector<std::pair<std::string, int>> m_help;
    int m_beeps = 0;
    int m_unanswered = 0;
};

}  // namespace platform
