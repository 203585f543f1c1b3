/*
 * Draws framebuffers into Qt widgets and keeps what the window layer shares: the registered frames
 * and one set of hooks. The paint dispatcher walks the registered frames and updates those with a
 * pending region. A surface paints its framebuffer one to one, through the system palette for
 * 8-bit pixels, and repaints those when the palette changes.
 */
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <set>

#include "platform/gui/frame_window.h"
#include "platform/gui/internal.h"
#include "platform/gui/palette.h"

namespace platform::internal {

namespace {

std::set<FrameWindow*>& Frames() {
    static std::set<FrameWindow*> frames;
    return frames;
}

}  // namespace

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

void RegisterFrame(FrameWindow* w) {
    Frames().insert(w);
}
void UnregisterFrame(FrameWindow* w) {
    Frames().erase(w);
}

bool DispatchPendingPaints() {
    bool any = false;
    // A paint may open a message box whose loop paints again: work on a copy.
    std::vector<FrameWindow*> frames(Frames().begin(), Frames().end());
    for (FrameWindow* w : frames) {
        // An earlier paint in this pass may have unregistered a later frame, so membership is
        // tested before w is dereferenced.
        if (!Frames().count(w) || w->IsDestroyed() || w->UpdateRect().IsEmpty())
            continue;
        w->UpdateWindow();
        any = true;
    }
    return any;
}

std::optional<QRect> FreeScreenArea(const QWidget* near) {
    QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

// QRect's right() is left + width - 1, hence the + 1: with free x from 0 to 1919 and a width of
// 800, x = 1500 becomes 1120. An oversized window would put the upper bound below the lower, which
// std::clamp forbids; max pins it to the left or top edge.
QPoint ClampOnto(QPoint at, QSize size, const QRect& free) {
    return QPoint(
        std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - size.width())),
        std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - size.height())));
}

Surface::Surface(QWidget* parent, Framebuffer* fb) : QWidget(parent), m_fb(fb) {
    // Qt then skips erasing the background, so paintEvent must fill the exposed area even without
    // pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_listener = AddPaletteListener([this] {
        if (m_fb && m_fb->Format() == PixelFormat::index8)
            update();
    });
}

Surface::~Surface() {
    // The listener captures this and must not outlive it.
    RemovePaletteListener(m_listener);
}

void Surface::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (!m_fb || m_fb->Width() == 0 || m_fb->Height() == 0) {
        p.fillRect(event->rect(), Qt::black);
        return;
    }
    ++m_presents;
    if (m_fb->Format() == PixelFormat::index8) {
        QImage img(m_fb->Data(), m_fb->Width(), m_fb->Height(), m_fb->Stride(),
                   QImage::Format_Indexed8);
        const auto& rgb = SystemPaletteRgb();
        // Rebuilt at each paint, so new palette colours show without touching the pixels; the 0xFF
        // alpha makes them opaque.
        QList<QRgb> table(kSystemPaletteSize);
        for (int i = 0; i < kSystemPaletteSize; ++i)
            table[i] = 0xFF000000u | rgb[i];
        img.setColorTable(table);
        p.drawImage(event->rect(), img, event->rect());
    } else {
        QImage img(m_fb->Data(), m_fb->Width(), m_fb->Height(), m_fb->Stride(),
                   QImage::Format_RGB32);
        p.drawImage(event->rect(), img, event->rect());
    }
}

}  // namespace platform::internal
