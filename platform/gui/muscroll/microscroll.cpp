// The MicroScroll arrow control, as a loadable module. Attaching registers the "MicroScroll"
// class; detaching removes it. A control is a pair of arrows, stacked (style bit 0x0001, the
// default) or side by side (0x0002). Each click, and each repeat while the button is held, sends
// the associated window a line-up (upper or left arrow) or line-down (lower or right) scroll
// code, vertical for stacked arrows and horizontal for side-by-side ones; the release sends the
// end code. The control keeps a position within its range, but the associated edit owns the
// number, so codes are sent at the ends of the range too.
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/gui/control_class.h"

namespace {

using platform::ControlClass;
using platform::ControlCreate;
using platform::CustomControl;
using platform::ModuleHostApi;
using platform::WindowHandle;

constexpr unsigned kSetAssociate = 0x0401;
constexpr unsigned kGetAssociate = 0x0402;
constexpr unsigned kSetRange = 0x0403;
constexpr unsigned kGetRange = 0x0404;
constexpr unsigned kSetPos = 0x0405;
constexpr unsigned kGetPos = 0x0406;
constexpr unsigned kStyleHorizontal = 0x0002;

constexpr int kLineUp = 0;
constexpr int kLineDown = 1;
constexpr int kEndScroll = 8;
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 50;

const ModuleHostApi* g_host = nullptr;

class MicroScroll : public QWidget, public CustomControl {
  public:
    MicroScroll(const ControlCreate& p) : QWidget(p.parent), m_style(p.style) {
        setFocusPolicy(Qt::NoFocus);
        m_timer.setSingleShot(false);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timer.setInterval(kRepeatMs);
            Step();
        });
    }

    QWidget* Widget() override { return this; }

    long Message(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        switch (msg) {
            case kSetAssociate: {
                long old = static_cast<long>(m_associate);
                m_associate = static_cast<WindowHandle>(wParam);
                return old;
            }
            case kGetAssociate:
                return static_cast<long>(m_associate);
            case kSetRange:
                m_min = static_cast<int>(lParam & 0xFFFF);
                m_max = static_cast<int>((lParam >> 16) & 0xFFFF);
                m_pos = std::clamp(m_pos, std::min(m_min, m_max), std::max(m_min, m_max));
                return 0;
            case kGetRange:
                return (static_cast<long>(m_max) << 16) | (m_min & 0xFFFF);
            case kSetPos: {
                long old = m_pos;
                m_pos = static_cast<int>(wParam);
                return old;
            }
            case kGetPos:
                return m_pos;
            default:
                return 0;
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int half = 0; half < 2; ++half) {
            QRect r = HalfRect(half);
            bool pressed = m_pressed == half;
            p.fillRect(r, pressed ? QColor(128, 128, 128) : QColor(192, 192, 192));
            p.setPen(pressed ? QColor(64, 64, 64) : QColor(255, 255, 255));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(QColor(0, 0, 0));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            p.setBrush(isEnabled() ? Qt::black : Qt::gray);
            p.drawPolygon(Arrow(r, half));
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        m_pressed = HalfAt(e->position().toPoint());
        update();
        Step();
        m_timer.start(kFirstRepeatMs);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || m_pressed < 0)
            return;
        m_timer.stop();
        m_pressed = -1;
        update();
        Send(kEndScroll);
    }

  private:
    bool Horizontal() const { return m_style & kStyleHorizontal; }

    QRect HalfRect(int half) const {
        if (Horizontal()) {
            int w = width() / 2;
            return half == 0 ? QRect(0, 0, w, height()) : QRect(w, 0, width() - w, height());
        }
        int h = height() / 2;
        return half == 0 ? QRect(0, 0, width(), h) : QRect(0, h, width(), height() - h);
    }

    int HalfAt(QPoint p) const { return HalfRect(0).contains(p) ? 0 : 1; }

    QPolygon Arrow(const QRect& r, int half) const {
        QPoint c = r.center();
        int s = std::max(1, std::min(r.width(), r.height()) / 4);
        if (Horizontal()) {
            int d = half == 0 ? -s : s;
            return QPolygon({QPoint(c.x() + d, c.y()), QPoint(c.x() - d, c.y() - s),
                             QPoint(c.x() - d, c.y() + s)});
        }
        int d = half == 0 ? -s : s;
        return QPolygon(
            {QPoint(c.x(), c.y() + d), QPoint(c.x() - s, c.y() - d), QPoint(c.x() + s, c.y() - d)});
    }

    void Step() {
        if (m_pressed < 0)
            return;
        int lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
        // Upper and right arrows raise the position of a stacked control and of a side-by-side one.
        bool up = Horizontal() ? m_pressed == 1 : m_pressed == 0;
        m_pos = std::clamp(m_pos + (up ? 1 : -1), lo, hi);
        Send(m_pressed == 0 ? kLineUp : kLineDown);
    }

    void Send(int code) {
        if (g_host && m_associate)
            g_host->sendScroll(m_associate, !Horizontal(), code);
    }

    unsigned m_style;
    WindowHandle m_associate = 0;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_pressed = -1;
    QTimer m_timer;
};

CustomControl* Create(const ControlCreate& params) {
    return new MicroScroll(params);
}

const ControlClass kClass{"MicroScroll", Create};

}  // namespace

extern "C" __attribute__((visibility("default"))) int zelto_module_attach(
    const ModuleHostApi* host) {
    if (!host || host->version != platform::kModuleHostApiVersion)
        return 1;
    if (!host->registerClass(&kClass))
        return 1;
    g_host = host;
    return 0;
}

extern "C" __attribute__((visibility("default"))) void zelto_module_detach(
    const ModuleHostApi* host) {
    if (host)
        host->unregisterClass(kClass.name);
    g_host = nullptr;
}
