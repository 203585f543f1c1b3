/*
 * Counts the iterations at a mouse position and draws the number in a child window. The parent
 * supplies the coordinates and the limit, read again on each update.
 */
#include "app/probe_window.h"

#include <algorithm>
#include <cstdio>

#include "app/main_window.h"
#include "compute/kernel.h"
#include "platform/gui/palette.h"

CProbeWnd::CProbeWnd(CMainWindow& parent, const platform::Rect& r)
    : ChildWindow(parent, kId, r), m_parent(parent) {}

void CProbeWnd::UpdateProbe(int x, int y) {
    platform::Framebuffer& fb = ClientArea();
    const platform::Color window = platform::SysColor(platform::SysColorId::window);
    // Cleared before the position is tested, so that no old number remains when the cursor leaves
    // the image.
    fb.Fill(ClientRect(), window);
    if (!m_parent.PixelOnImage(x, y))
        return;
    const long double re = m_parent.PixelToReal(x);
    const long double im = m_parent.PixelToImag(y);
    // The largest count the image holds; an image of zeros still iterates once.
    const auto n =
        static_cast<std::uint16_t>(std::max<unsigned>(1, m_parent.DisplayedImage().MaxCount()));
    const std::uint16_t count = EscapeCount(re, im, n, 0);
    // A 16-bit count has at most five digits, so the text fits.
    char text[16];
    std::snprintf(text, sizeof text, "%u", unsigned{count});
    platform::TextStyle style;
    style.text = platform::SysColor(platform::SysColorId::windowText);
    style.background = window;
    fb.Text(5, 3, text, style);
}
