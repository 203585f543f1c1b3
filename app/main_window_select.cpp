// The zoom selection and the probe over the image view: the outlined rectangle that marks the
// next computation's region, the mouse rules that draw, move and size it, and the pixel-to-plane
// conversion both rely on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "app/main_window.h"
#include "app/preview.h"
#include "app/probe_window.h"

using platform::MouseEvent;
using platform::Rect;

namespace {

// F4's rectangle, at the top left of the client area.
constexpr Rect kDefaultSelection{0, 0, 50, 40};
// A resize moves each edge by this much.
constexpr int kStepX = 4;
constexpr int kStepY = 3;
// A press that moves this far is a drag; a smaller drawn selection is dropped.
constexpr int kDragStart = 4;
// A press this near a corner of a drawn selection resizes it.
constexpr int kCornerGrip = 6;

long double ReadCoordinate(const std::string& text) {
    long double v = 0;
    std::sscanf(text.c_str(), "%Lf", &v);
    return v;
}

Rect Grown(const Rect& r) {
    if (r.Width() < 2 * kStepX || r.Height() < 2 * kStepY)
        return r;
    return Rect{r.left - kStepX, r.top - kStepY, r.right + kStepX, r.bottom + kStepY};
}

// Never below 4 x 3 from a grown or default rectangle: smaller than 12 x 9 stays as it is.
Rect Shrunk(const Rect& r) {
    if (r.Width() < 3 * kStepX || r.Height() < 3 * kStepY)
        return r;
    return Rect{r.left + kStepX, r.top + kStepY, r.right - kStepX, r.bottom - kStepY};
}

// The same size centred on (x, y); the halves are truncated.
Rect CentredOn(const Rect& r, int x, int y) {
    const int w = r.Width();
    const int h = r.Height();
    return Rect{x - w / 2, y - h / 2, x + w - w / 2, y + h - h / 2};
}

}  // namespace

void ProbeDeleter::operator()(CProbeWnd* probe) const {
    delete probe;
}

long double CMainWindow::PixelToReal(int x) const {
    const int col = x + ScrollOffsetX() - std::max(0, CentreOffsetX(m_image));
    const long double x0 = ReadCoordinate(m_image.MinXText());
    const long double x1 = ReadCoordinate(m_image.MaxXText());
    const long double w = m_image.Width();
    return x0 + ((x1 - x0) * static_cast<long double>(col)) / w;
}

long double CMainWindow::PixelToImag(int y) const {
    const int row = y + ScrollOffsetY() - std::max(0, CentreOffsetY(m_image));
    const long double y0 = ReadCoordinate(m_image.MinYText());
    const long double y1 = ReadCoordinate(m_image.MaxYText());
    const long double h = m_image.Height();
    return y1 - ((y1 - y0) * static_cast<long double>(row)) / h;
}

bool CMainWindow::PixelOnImage(int x, int y) const {
    if (!m_image.IsOpen())
        return false;
    const int col = x + ScrollOffsetX() - std::max(0, CentreOffsetX(m_image));
    const int row = y + ScrollOffsetY() - std::max(0, CentreOffsetY(m_image));
    return col >= 0 && row >= 0 && col < static_cast<int>(m_image.Width()) &&
           row < static_cast<int>(m_image.Height());
}

void CMainWindow::DrawSelection(const Rect& r) {
    if (ComputationShown() || !m_image.IsOpen() || m_view != VIEW_IMAGE || !m_sel.painted) {
        // Nothing to draw on: what is forgotten is repainted anyway.
        if (r.IsNull()) {
            m_sel.select = Rect{};
            m_sel.dragged = false;
            m_sel.preview.reset();
            m_sel.previewDirty = false;
        }
        return;
    }
    platform::Framebuffer& fb = ClientArea();
    // An outline leaves the picture to aim at visible; inverting twice restores the pixels: the
    // old rectangle goes, the new one appears.
    if (!m_sel.select.IsNull())
        fb.InvertFrame(m_sel.select);
    if (!r.IsNull())
        fb.InvertFrame(r);
    m_sel.select = r;
    if (r.IsNull()) {
        m_sel.dragged = false;
        m_sel.preview.reset();
        m_sel.previewDirty = false;
    } else {
        m_sel.previewDirty = true;
    }
}

void CMainWindow::UpdatePreview() {
    m_sel.previewDirty = false;
    const Rect s = m_sel.select;
    if (s.IsNull() || s.Width() < 2 || s.Height() < 2 || !m_image.IsOpen() ||
        m_view != VIEW_IMAGE) {
        m_sel.preview.reset();
        return;
    }
    // A third of the client area's width at most, in the selection's proportions, in a lower
    // corner the selection leaves free.
    const int cx = m_scroll.cxclient, cy = m_scroll.cyclient;
    int w = std::min(320, std::max(32, cx / 3));
    int h = std::max(1, w * s.Height() / s.Width());
    if (h > std::max(24, cy / 2)) {
        h = std::max(24, cy / 2);
        w = std::max(1, h * s.Width() / s.Height());
    }
    Rect place{cx - 10 - w, cy - 10 - h, cx - 10, cy - 10};
    if (!Intersect(place, s).IsEmpty())
        place = Rect{10, cy - 10 - h, 10 + w, cy - 10};

    PreviewRegion g;
    g.minX = PixelToReal(s.left);
    g.maxY = PixelToImag(s.top);
    g.stepX = (PixelToReal(s.right) - g.minX) / w;
    g.stepY = (g.maxY - PixelToImag(s.bottom)) / h;
    g.width = w;
    g.height = h;
    g.limit = std::max<std::uint16_t>(1, m_image.Limit());
    g.squareCutoff = static_cast<std::uint16_t>(m_setup.squareCutoffBox);
    const PreviewCounts p = ComputePreview(g, std::max(1u, std::thread::hardware_concurrency()),
                                           std::chrono::milliseconds(150));
    m_sel.previewDepth = p.depth;

    if (!m_sel.preview || m_sel.preview->WindowRect() != place)
        m_sel.preview = std::make_unique<platform::ChildWindow>(*this, kPreviewId, place);
    platform::Framebuffer& fb = m_sel.preview->ClientArea();
    const auto lookup = m_colors.colortable.Lookup();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint16_t c = p.counts[static_cast<std::size_t>(y) * w + x];
            // Not escaped within a lowered depth: coloured as the inside is.
            if (c >= p.depth)
                c = g.limit;
            const std::size_t cell = m_colors.colortable.CellOf(c);
            std::uint32_t v;
            if (m_display.palettedev) {
                v = lookup[cell];
            } else {
                v = std::uint32_t{lookup[4 * cell + 2]} << 16 |
                    std::uint32_t{lookup[4 * cell + 1]} << 8 | lookup[4 * cell];
            }
            fb.SetPixel(x, y, v);
        }
    }
}

void CMainWindow::RedrawSelection(platform::PaintContext& pc) {
    // The paint has just put the image back under the update rectangle, inside which the
    // context clips this.
    if (m_view == VIEW_IMAGE && !m_sel.select.IsNull())
        pc.fb.InvertFrame(m_sel.select);
}

void CMainWindow::OnComputeSelect() {
    if (ComputationShown() || !m_sel.painted || !m_image.IsOpen())
        return;
    DrawSelection(m_sel.select.IsNull() ? kDefaultSelection : Rect{});
}

void CMainWindow::CreateProbe(int x, int y) {
    if (!m_sel.probe) {
        m_sel.proberect =
            Rect{m_scroll.cxclient - 10 - 5 * m_scroll.cxcaps, 10, m_scroll.cxclient - 10, 30};
        m_sel.probe.reset(new CProbeWnd(*this, m_sel.proberect));
    }
    m_sel.probe->UpdateProbe(x, y);
    m_sel.probeshown = true;
}

void CMainWindow::DestroyProbe() {
    m_sel.probe.reset();
    m_sel.probeshown = false;
}

Rect CMainWindow::AspectRect(int ax, int ay, int x, int y) const {
    // Client pixels per plane unit differ along the axes when the image's own pixels are not
    // square; the set-up computes the image's size.
    const long double w = m_image.Width(), h = m_image.Height();
    const long double spanX =
        ReadCoordinate(m_image.MaxXText()) - ReadCoordinate(m_image.MinXText());
    const long double spanY =
        ReadCoordinate(m_image.MaxYText()) - ReadCoordinate(m_image.MinYText());
    long double aspect = w / h;
    if (spanX != 0 && spanY != 0 && std::isfinite(spanX / spanY))
        aspect = (w * w * std::fabs(spanY)) / (h * h * std::fabs(spanX));
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 1;
    const int dx = x - ax, dy = y - ay;
    const long double fromX = std::abs(dx) / aspect;
    const int rh = static_cast<int>(std::lround(std::max<long double>(std::abs(dy), fromX)));
    const int rw = static_cast<int>(std::lround(rh * aspect));
    const int left = dx < 0 ? ax - rw : ax;
    const int top = dy < 0 ? ay - rh : ay;
    return Rect{left, top, left + rw, top + rh};
}

bool CMainWindow::OnDragMouse(MouseEvent event, unsigned flags, int x, int y) {
    using Drag = SelectionState::Drag;
    const bool allowed = !ComputationShown() && m_sel.painted && m_image.IsOpen();
    const Rect& s = m_sel.select;
    switch (event) {
        case MouseEvent::leftDown: {
            if (!allowed || !m_sel.dragged || s.IsNull())
                return false;
            // The corner nearest the press, and the one opposite it.
            const int cx = std::abs(x - s.left) <= std::abs(x - s.right) ? s.left : s.right;
            const int cy = std::abs(y - s.top) <= std::abs(y - s.bottom) ? s.top : s.bottom;
            if (std::abs(x - cx) <= kCornerGrip && std::abs(y - cy) <= kCornerGrip) {
                m_sel.drag = Drag::resizing;
                m_sel.anchorx = cx == s.left ? s.right : s.left;
                m_sel.anchory = cy == s.top ? s.bottom : s.top;
            } else if (s.Contains(x, y)) {
                m_sel.drag = Drag::moving;
                m_sel.grabx = x - s.left;
                m_sel.graby = y - s.top;
            } else {
                // Outside: a new selection may start here.
                DrawSelection(Rect{});
                return false;
            }
            return true;
        }
        case MouseEvent::move:
            if (!(flags & platform::kMkLButton) || !allowed)
                return m_sel.dragged;  // a drawn selection does not follow the cursor
            switch (m_sel.drag) {
                case Drag::pressed:
                    if (std::abs(x - m_sel.anchorx) < kDragStart &&
                        std::abs(y - m_sel.anchory) < kDragStart) {
                        return false;
                    }
                    m_sel.drag = Drag::drawing;
                    [[fallthrough]];
                case Drag::drawing:
                case Drag::resizing:
                    DrawSelection(AspectRect(m_sel.anchorx, m_sel.anchory, x, y));
                    m_sel.dragged = true;
                    // While drawing, the probe goes on showing the count under the cursor.
                    if (m_sel.probe)
                        m_sel.probe->UpdateProbe(x, y);
                    return true;
                case Drag::moving:
                    DrawSelection(Rect{x - m_sel.grabx, y - m_sel.graby,
                                       x - m_sel.grabx + s.Width(), y - m_sel.graby + s.Height()});
                    m_sel.dragged = true;
                    return true;
                case Drag::none:
                    return false;
            }
            return false;
        case MouseEvent::leftUp: {
            const Drag was = std::exchange(m_sel.drag, Drag::none);
            if (was == Drag::drawing) {
                DestroyProbe();
                const Rect r = allowed ? AspectRect(m_sel.anchorx, m_sel.anchory, x, y) : Rect{};
                DrawSelection(r.Width() < kDragStart || r.Height() < kDragStart ? Rect{} : r);
                m_sel.dragged = !m_sel.select.IsNull();
                return true;
            }
            return was == Drag::moving || was == Drag::resizing;
        }
        case MouseEvent::leftDoubleClick:
            if (!allowed || s.IsNull())
                return false;
            m_sel.drag = Drag::none;
            OnEnterKey();
            return true;
        default:
            return false;
    }
}

void CMainWindow::OnMouse(MouseEvent event, unsigned flags, int x, int y) {
    if (OnAnimationMouse(event, flags, x, y))
        return;
    // The zoom view and the data view take no mouse input of their own.
    if (m_view != VIEW_IMAGE)
        return;
    if (OnDragMouse(event, flags, x, y))
        return;
    if (event == MouseEvent::leftDoubleClick)
        event = MouseEvent::leftDown;
    const bool selecting =
        !ComputationShown() && m_sel.painted && m_image.IsOpen() && !m_sel.select.IsNull();
    switch (event) {
        case MouseEvent::leftDown:
            // A probe left behind by a release outside the window is reused.
            if (m_sel.painted && m_sel.select.IsNull()) {
                CreateProbe(x, y);
                m_sel.drag = SelectionState::Drag::pressed;
                m_sel.anchorx = x;
                m_sel.anchory = y;
            }
            break;
        case MouseEvent::leftUp:
            m_sel.drag = SelectionState::Drag::none;
            if (m_sel.probe && m_sel.select.IsNull()) {
                DestroyProbe();
                break;
            }
            if (selecting)
                DrawSelection(Shrunk(m_sel.select));
            break;
        case MouseEvent::middleUp:
            if (selecting)
                OnEnterKey();
            break;
        case MouseEvent::rightUp:
            if (selecting)
                DrawSelection(Grown(m_sel.select));
            break;
        case MouseEvent::move:
            if (m_sel.probe && m_sel.select.IsNull() && (flags & platform::kMkLButton)) {
                m_sel.probe->UpdateProbe(x, y);
                break;
            }
            if (selecting)
                DrawSelection(CentredOn(m_sel.select, x, y));
            break;
        case MouseEvent::middleDown:
        case MouseEvent::rightDown:
        case MouseEvent::leftDoubleClick:
            break;
    }
}
