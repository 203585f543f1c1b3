/*
 * Translates a Qt scroll bar's actions into scroll codes for a callback while m_pos, the position
 * set by the program, stays in charge. A user action moves nothing by itself: the callback must
 * call SetPos for the bar to follow. The setters update the stored state and let Sync push it to
 * the bar, so they also work before Attach, whose own Sync applies what was set.
 */
#include "platform/gui/scroll_adapter.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "platform/gui/types.h"

namespace platform {

namespace {

// Sees each mouse release before the bar does and passes it on, because the base class returns
// false and the bar still needs the event.
class ReleaseFilter : public QObject {
  public:
    explicit ReleaseFilter(std::function<void()> onRelease) : m_onRelease(std::move(onRelease)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease)
            m_onRelease();
        return QObject::eventFilter(o, e);
    }

  private:
    std::function<void()> m_onRelease;
};

}  // namespace

ScrollAdapter::~ScrollAdapter() {
    // The filter has no parent, so it is deleted here. Its callback uses the adapter and must not
    // outlive it.
    delete m_filter;
}

void ScrollAdapter::Attach(QScrollBar* bar, Sender send) {
    m_bar = bar;
    m_send = std::move(send);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setPageStep(8);
    // Qt emits this after moving the slider position but before the value follows, and restoring
    // the position here cancels the move. At position 5, a click on the forward arrow proposes 6;
    // the bar is put back to 5 and the callback gets kLineDown with 5.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this](int action) {
        if (m_syncing)
            return;
        int code = -1;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                code = kLineUp;
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                code = kLineDown;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = kPageUp;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = kPageDown;
                break;
            case QAbstractSlider::SliderToMinimum:
                code = kTop;
                break;
            case QAbstractSlider::SliderToMaximum:
                code = kBottom;
                break;
            case QAbstractSlider::SliderMove:
                if (m_bar->isSliderDown()) {
                    // The thumb follows the mouse while dragged; the program hears where.
                    m_send(kThumbTrack, m_bar->sliderPosition());
                    return;
                }
                break;
            default:
                break;
        }
        // The bar stays where the program put it.
        m_bar->setSliderPosition(m_pos);
        // A slider move without the thumb held down has no code: the bar is put back and nothing
        // is sent.
        if (code >= 0)
            m_send(code, m_pos);
    });
    QObject::connect(bar, &QAbstractSlider::sliderPressed, bar, [this] { m_dragging = true; });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this] {
        m_dragging = false;
        // Read before sending, as the callback may call SetPos and move the bar. The end code then
        // carries the position the program settled on, and Sync returns the thumb there if the
        // drop was not accepted.
        int pos = m_bar->sliderPosition();
        m_send(kThumbPosition, pos);
        m_send(kEndScroll, m_pos);
        Sync();
    });
    m_filter = new ReleaseFilter([this] {
        // When a thumb is dropped, this runs before sliderReleased and m_dragging is still true;
        // that handler sends the end code itself. Without the test the program would get it twice.
        if (!m_dragging)
            m_send(kEndScroll, m_pos);
    });
    bar->installEventFilter(m_filter);
    Sync();
}

void ScrollAdapter::SetRange(int min, int max) {
    m_min = min;
    // A reversed range collapses to an empty one: 5..3 becomes 5..5, which hides the bar unless it
    // is always shown.
    m_max = std::max(min, max);
    m_pos = std::clamp(m_pos, m_min, m_max);
    Sync();
}

void ScrollAdapter::SetPos(int pos) {
    m_pos = std::clamp(pos, m_min, m_max);
    Sync();
}

void ScrollAdapter::SetHidden(bool hidden) {
    m_hidden = hidden;
    Sync();
}

void ScrollAdapter::SetAlwaysShown(bool shown) {
    m_alwaysShown = shown;
    Sync();
}

bool ScrollAdapter::Visible() const {
    return !m_hidden && (m_alwaysShown || m_max > m_min);
}

void ScrollAdapter::Sync() {
    if (!m_bar)
        return;
    m_syncing = true;
    m_bar->setRange(m_min, m_max);
    // While the user drags, the thumb stays under the mouse.
    if (!m_bar->isSliderDown())
        m_bar->setValue(m_pos);
    m_bar->setVisible(Visible());
    m_syncing = false;
}

}  // namespace platform
