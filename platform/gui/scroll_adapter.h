// Makes a Qt scroll bar behave as the old ones did: it reports codes (line, page, thumb track,
// thumb position, top, bottom, end) and moves only when the program sets its position. Internal.
#pragma once

#include <functional>

class QScrollBar;
class QObject;

namespace platform {

class ScrollAdapter {
  public:
    using Sender = std::function<void(int code, int pos)>;

    ScrollAdapter() = default;
    ~ScrollAdapter();
    ScrollAdapter(const ScrollAdapter&) = delete;
    ScrollAdapter& operator=(const ScrollAdapter&) = delete;

    void Attach(QScrollBar* bar, Sender send);
    QScrollBar* Bar() const { return m_bar; }

    // A range of min..min hides the bar (unless hidden anyway).
    void SetRange(int min, int max);
    void SetPos(int pos);
    int Pos() const { return m_pos; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    // Hidden whatever the range (full screen).
    void SetHidden(bool hidden);
    bool Visible() const;
    // Keeps the bar shown when its range is empty (scroll bar controls of dialogs).
    void SetAlwaysShown(bool shown);

  private:
    void Sync();

    QScrollBar* m_bar = nullptr;
    QObject* m_filter = nullptr;
    Sender m_send;
    int m_min = 0;
    int m_max = 0;
    int m_pos = 0;
    bool m_hidden = false;
    bool m_alwaysShown = false;
    bool m_dragging = false;
    bool m_syncing = false;
};

}  // namespace platform
