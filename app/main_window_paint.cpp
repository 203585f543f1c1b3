// The image and zoom views: painting through the colour lookup in 8-row bands, the client size
// and the two scroll bars.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/main_window.h"
#include "interchange/export_pixels.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/gui/message_box.h"

using platform::Rect;

// Scroll positions count units, not pixels: position 3 with a unit of 8 gives an offset of 24.
int CMainWindow::ScrollOffsetX() const {
    return std::max(0, m_scroll.xpos * m_scroll.xunit);
}
int CMainWindow::ScrollOffsetY() const {
    return std::max(0, m_scroll.ypos * m_scroll.yunit);
}
// Negative when the image is wider than the client area: 640 and 800 give -80. The paint code
// clamps it to 0 for the place on the screen.
int CMainWindow::CentreOffsetX(const CImageFile& image) const {
    return (m_scroll.cxclient - static_cast<int>(image.Width())) / 2;
}
int CMainWindow::CentreOffsetY(const CImageFile& image) const {
    return (m_scroll.cyclient - static_cast<int>(image.Height())) / 2;
}

// VIEW_DATA without an open displayed image falls through to the "no image" text. The selection is
// redrawn after the picture, which would otherwise cover it.
void CMainWindow::OnPaint(platform::PaintContext& pc) {
    if (m_view == VIEW_DATA && m_image.IsOpen()) {
        PaintData(pc);
        return;
    }
    if ((m_view == VIEW_IMAGE || m_view == VIEW_ZOOM) &&
        (m_image.IsOpen() || m_jobimage.IsOpen())) {
        if (m_view == VIEW_IMAGE) {
            PaintImage(pc);
            RedrawSelection(pc);
        } else {
            PaintZoom(pc);
        }
        return;
    }
    PaintNoImage(pc);
}

void CMainWindow::PaintNoImage(platform::PaintContext& pc) {
    platform::TextStyle style;
    style.align = platform::TextAlign::centerBaseline;
    style.text = platform::SysColor(platform::SysColorId::windowText);
    style.background = platform::SysColor(platform::SysColorId::window);
    style.transparent = true;
    pc.fb.Text(pc.client.right / 2, pc.client.bottom / 2, "No Image currently selected!", style);
}

// Converts the next n pixels from the file's current position, so the callers seek once and then
// read band after band. The result lands in m_colbuff as palette indices on a palette device,
// otherwise in m_lnbuff as 32-bit colours; BlitBlock makes the same choice.
bool CMainWindow::ReadBlock(CImageFile& img, unsigned n) {
    const auto lookup = m_colors.colortable.Lookup();
    const std::size_t cells = m_colors.colortable.LookupCells();
    if (m_display.palettedev) {
        return img.ReadBlockPaletteIndices(m_lcolbuff.data(), n, lookup.data(), m_colbuff.data(),
                                           cells) != 0;
    }
    return img.ReadBlockColors(m_lcolbuff.data(), n,
                               reinterpret_cast<const std::uint32_t*>(lookup.data()),
                               m_lnbuff.data(), cells) != 0;
}

bool CMainWindow::OpenSmoothFor(const CImageFile& img, platform::File& file) {
    // Only a finished image has its smooth values beside it; a computation shown is by count.
    if (!m_smooth || m_display.palettedev || &img != &m_image || !SmoothFileFits(img))
        return false;
    try {
        // The file must hold exactly one 4-byte float per pixel: 640 by 480 needs 1228800 bytes.
        // The 64-bit factor comes first so that the product is not computed in 32 bits. A file
        // that does not match or cannot be opened means painting by count.
        return file.Open(SmoothPathOf(img.Path()), platform::File::modeRead) &&
               file.GetLength() == std::uint64_t{4} * img.Width() * img.Height();
    } catch (const platform::FileException&) {
        return false;
    }
}

// Refines the colours ReadBlock has just put into m_lnbuff, so it belongs between ReadBlock and
// BlitBlock. If the smooth values cannot be read, the rows keep their colours by count.
void CMainWindow::BlendSmoothRows(const CImageFile& img, platform::File* smooth, unsigned top,
                                  unsigned rows) {
    // This test also keeps the unsigned subtraction below from wrapping around.
    if (!smooth || top >= img.Height())
        return;
    const std::size_t w = img.Width();
    // The last band may be short: height 100 and top 96 leave 4 rows.
    rows = std::min(rows, img.Height() - top);
    std::vector<std::uint8_t> bytes(4 * w * rows);
    try {
        // Rows lie one after another without a header: width 640 and row 8 start at byte 20480.
        smooth->Seek(static_cast<std::int64_t>(4 * w * top), platform::File::begin);
        if (smooth->Read(bytes.data(), bytes.size()) != bytes.size())
            return;
    } catch (const platform::FileException&) {
        return;
    }
    const auto lookup = m_colors.colortable.Lookup();
    const std::uint16_t limit = img.Limit();
    for (std::size_t i = 0; i < w * rows; ++i) {
        const std::uint32_t bits = platform::GetU32(&bytes[4 * i]);
        float value;
        // Copies the bit pattern; an assignment would convert the integer's value instead.
        std::memcpy(&value, &bits, 4);
        auto* cell = reinterpret_cast<std::uint8_t*>(&m_lnbuff[i]);
        std::uint8_t blended[3];
        // Only the three colour bytes are replaced, and only where SmoothBlend gives a result; the
        // fourth byte stays.
        if (SmoothBlend(lookup, m_lcolbuff[i], value, limit, blended))
            std::memcpy(cell, blended, 3);
    }
}

// The source is described as 8 full image rows even for a short band; h limits what is drawn. sx
// is the first image column shown.
void CMainWindow::BlitBlock(platform::Framebuffer& fb, int x, int y, int w, int h,
                            unsigned imageWidth, int sx) {
    const std::size_t pixels = std::size_t{8} * imageWidth;
    if (m_display.palettedev) {
        fb.BlitRows(x, y, w, h, {m_colbuff.data(), pixels}, static_cast<int>(imageWidth), 8, sx, 0);
    } else {
        fb.BlitRows(x, y, w, h,
                    {reinterpret_cast<const std::uint8_t*>(m_lnbuff.data()), pixels * 4},
                    static_cast<int>(imageWidth), 8, sx, 0);
    }
}

void CMainWindow::PaintImage(platform::PaintContext& pc) {
    const Rect u = pc.update;
    CImageFile& img = ShownImage();
    if (!img.IsOpen()) {
        PaintNoImage(pc);
        return;
    }
    const int w = static_cast<int>(img.Width());
    const int h = static_cast<int>(img.Height());
    const int xo = CentreOffsetX(img);
    const int yo = CentreOffsetY(img);
    const platform::Color background = platform::SysColor(platform::SysColorId::scrollBar);
    if (m_display.palettedev)
        platform::RealizePalette(m_colors.palette);
    // A direction in which the image fits ignores the scroll position, since the image is centred
    // there.
    const int xs = pc.client.Width() < w ? ScrollOffsetX() : 0;
    const int ys = pc.client.Height() < h ? ScrollOffsetY() : 0;
    pc.fb.Fill(u, background);

    // The area the image takes up: a width of 100 in a client of 300 gives 100 to 200. Its part
    // inside the update rectangle, d, is all that is read and drawn.
    const Rect r{std::max(0, xo), std::max(0, yo), pc.client.Width() - std::max(0, xo),
                 pc.client.Height() - std::max(0, yo)};
    const Rect d = platform::Intersect(r, u);
    // Turns the first screen line into an image row: scrolled by 40, with d.top 16 and r.top 0,
    // reading starts at row 56. Bands therefore need not start at a multiple of 8.
    if (!img.SeekRow(static_cast<unsigned>(std::max(0, ys + d.top - r.top)))) {
        Message("Seek Error", "Seek Error");
        return;
    }
    int y = d.top;
    // Kept beside y because the smooth file is addressed by image row, while the image is read on
    // from its own position.
    unsigned row = static_cast<unsigned>(std::max(0, ys + d.top - r.top));
    // The smooth values' file is checked and opened once a paint, not once a block.
    platform::File smoothFile;
    platform::File* smooth = OpenSmoothFor(img, smoothFile) ? &smoothFile : nullptr;
    for (; !img.AtEnd() && y < d.bottom; y += 8, row += 8) {
        if (!ReadBlock(img, 8u * img.Width())) {
            Message("Read Error", "Read Error");
            if (m_display.palettedev)
                break;
            return;
        }
        BlendSmoothRows(img, smooth, row, 8);
        // The last band is cut at the update rectangle: with d.bottom 100, the band at 96 draws 4
        // lines.
        BlitBlock(pc.fb, d.left, y, d.Width(), std::min(8, d.bottom - y), img.Width(),
                  xs + d.left - r.left);
    }
    if (y < d.bottom)
        pc.fb.Fill(Rect{d.left, y, d.right, d.bottom}, background);
    m_sel.painted = true;
    try {
        img.SeekToEnd();
    } catch (const platform::FileException&) {
        // The computation writes at its own offsets; where the view leaves the file is no matter.
    }
}

// Draws the whole client area whatever the update rectangle says, and ignores the scroll bars: a
// larger image shows its middle. With 1000 rows on a screen of 800, yo is -100, so rows 100 to 899
// appear.
void CMainWindow::PaintZoom(platform::PaintContext& pc) {
    CImageFile& img = ShownImage();
    if (!img.IsOpen()) {
        PaintNoImage(pc);
        return;
    }
    // Full screen: the client area is the whole screen the window is on.
    const int sw = pc.client.Width();
    const int sh = pc.client.Height();
    const int w = static_cast<int>(img.Width());
    const int h = static_cast<int>(img.Height());
    const int xo = (sw - w) / 2;
    const int yo = (sh - h) / 2;
    pc.fb.Fill(Rect{0, 0, sw, sh}, platform::SysColor(platform::SysColorId::scrollBar));
    if (m_display.palettedev)
        platform::RealizePalette(m_colors.palette);
    if (!img.SeekRow(static_cast<unsigned>(std::max(0, -yo)))) {
        Message("Seek Error", "Seek Error");
        return;
    }
    const int rows = std::min(h, sh);
    platform::File smoothFile;
    platform::File* smooth = OpenSmoothFor(img, smoothFile) ? &smoothFile : nullptr;
    for (int y = 0; !img.AtEnd() && y < rows; y += 8) {
        if (!ReadBlock(img, 8u * img.Width())) {
            Message("Read Error", "Read Error");
            break;
        }
        BlendSmoothRows(img, smooth, static_cast<unsigned>(std::max(0, -yo) + y), 8);
        // For each direction either the screen offset or the image offset is 0: a smaller image is
        // moved in, a larger one is cut at both sides.
        BlitBlock(pc.fb, std::max(0, xo), y + std::max(0, yo), std::min(sw, w),
                  std::min(8, rows - y), img.Width(), std::max(0, -xo));
    }
    m_sel.painted = true;
    try {
        img.SeekToEnd();
    } catch (const platform::FileException&) {
    }
}

void CMainWindow::RecomputeScrollRanges() {
    // The ranges of what is shown: a shown computation may be larger than the displayed image.
    CImageFile& shown = ShownImage();
    const int h = shown.IsOpen() ? static_cast<int>(shown.Height()) : 0;
    const int w = shown.IsOpen() ? static_cast<int>(shown.Width()) : 0;
    // An image that fits once the bars shown now give their room back needs neither: without
    // this, bars shown for a smaller window would keep themselves by taking that room.
    const platform::Rect bare = BareClientRect();
    const bool fits = w <= bare.Width() && h <= bare.Height();
    // In scroll units: 1000 rows in a client height of 600 with a unit of 8 give 50.
    m_scroll.ymax = fits ? 0 : std::max(0, (h - m_scroll.cyclient) / m_scroll.yunit);
    // After the window grows or a smaller image is shown, the old position may lie past the new
    // end.
    m_scroll.ypos = std::min(m_scroll.ypos, m_scroll.ymax);
    SetScrollRange(platform::ScrollBarId::vertical, 0, m_scroll.ymax, false);
    SetScrollPos(platform::ScrollBarId::vertical, m_scroll.ypos, true);
    m_scroll.xmax = fits ? 0 : std::max(0, (w - m_scroll.cxclient) / m_scroll.xunit);
    m_scroll.xpos = std::min(m_scroll.xpos, m_scroll.xmax);
    SetScrollRange(platform::ScrollBarId::horizontal, 0, m_scroll.xmax, false);
    SetScrollPos(platform::ScrollBarId::horizontal, m_scroll.xpos, true);
}

void CMainWindow::OnSize(int cx, int cy) {
    DrawSelection(Rect{});
    // Stored first, because the scroll ranges and the centring are computed from these two
    // members.
    m_scroll.cxclient = cx;
    m_scroll.cyclient = cy;
    RecomputeScrollRanges();
    UpdateMenus();
    Invalidate(false);
}

void CMainWindow::OnScroll(platform::ScrollBarId bar, int code, int pos) {
    DrawSelection(Rect{});
    const bool vertical = bar == platform::ScrollBarId::vertical;
    // A reference, so that the change below reaches the member of the bar in question.
    int& p = vertical ? m_scroll.ypos : m_scroll.xpos;
    const int max = vertical ? m_scroll.ymax : m_scroll.xmax;
    int step = 0;
    switch (code) {
        case platform::kLineUp:
            step = -1;
            break;
        case platform::kLineDown:
            step = 1;
            break;
        case platform::kPageUp:
            step = -8;
            break;
        case platform::kPageDown:
            step = 8;
            break;
        // The vertical bar follows its thumb while dragged; the horizontal one on release.
        case platform::kThumbPosition:
            step = vertical ? 0 : pos - p;
            break;
        case platform::kThumbTrack:
            step = vertical ? pos - p : 0;
            break;
        case platform::kTop:
            step = vertical ? -p : 0;
            break;
        case platform::kBottom:
            step = vertical ? max - p : 0;
            break;
        default:
            break;
    }
    // Keeps the position within 0 to max: at 3 of 10, a page up becomes -3 and a page down 7. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
    step = std::clamp(step, -p, std::max(-p, max - p));
    if (step == 0)
        return;
    // Must precede the repaint, which takes its offsets from the new position.
    p += step;
    if (vertical)
        ScrollWindow(0, -step * m_scroll.yunit);
    else
        ScrollWindow(-step * m_scroll.xunit, 0);
    SetScrollPos(bar, p, true);
    // Paints the uncovered strip at once, so the view keeps up with a dragged thumb.
    UpdateWindow();
}
