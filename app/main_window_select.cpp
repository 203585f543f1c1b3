// The zoom selection and the probe over the image view: the inverted rectangle that marks the
// next computation's region, the mouse rules that move and size it, and the pixel-to-plane
// conversion both rely on.
#include <algorithm>
#include <cstdio>

#include "app/main_window.h"
#include "app/probe_window.h"

using platform::MouseEvent;
using platform::Rect;

namespace {

// F4's rectangle, at the top left of the client area.
constexpr Rect kDefaultSelection{0, 0, 50, 40};
// A resize moves each edge by this much.
constexpr int kStepX = 4;
constexpr int kStepY = 3;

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
    if (m_job.active || !m_image.IsOpen() || m_view != VIEW_IMAGE || !m_sel.painted)
        return;
    platform::Framebuffer& fb = ClientArea();
    // Inverting twice restores the pixels: the old rectangle goes, the new one appears.
    if (!m_sel.select.IsNull())
        fb.Invert(m_sel.select);
    if (!r.IsNull())
        fb.Invert(r);
    m_sel.select = r;
}

void CMainWindow::RedrawSelection(platform::PaintContext& pc) {
    // The paint has just put the image back under the update rectangle, inside which the
    // context clips this.
    if (m_view == VIEW_IMAGE && !m_sel.select.IsNull())
        pc.fb.Invert(m_sel.select);
}

void CMainWindow::OnComputeSelect() {
    if (m_job.active || !m_sel.painted || !m_image.IsOpen())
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

void CMainWindow::OnMouse(MouseEvent event, unsigned flags, int x, int y) {
    if (OnAnimationMouse(event, flags, x, y))
        return;
    // The zoom view and the data view take no mouse input of their own.
    if (m_view != VIEW_IMAGE)
        return;
    const bool selecting =
        !m_job.active && m_sel.painted && m_image.IsOpen() && !m_sel.select.IsNull();
    switch (event) {
        case MouseEvent::leftDown:
            // A probe left behind by a release outside the window is reused.
            if (m_sel.painted && m_sel.select.IsNull())
                CreateProbe(x, y);
            break;
        case MouseEvent::leftUp:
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
            break;
    }
}
