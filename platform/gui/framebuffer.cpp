/*
 * Stores an image as one block of rows from the top down, without padding, and draws into it in
 * plain memory. Fill and the copying calls first cut their rectangle to the clip, then write whole
 * rows or single pixels; the frame calls are built from Fill and Invert. Colours become raw pixel
 * values through Value, so the drawing loops need not know about palettes. SetPixel, SetBits and
 * Scroll stop at the buffer's edges and do not look at the clip. Resize resets the clip, so a
 * caller that wants one must set it afterwards.
 */
#include "platform/gui/framebuffer.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstring>

#include "platform/gui/display.h"
#include "platform/gui/palette.h"

namespace platform {

namespace {

// The display font: a plain sans-serif face without antialiasing, so that text on the palette
// display is one index and never a blend of colours the palette does not hold.
QFont DisplayFont() {
    // The style hint lets Qt pick another sans-serif face when this one is not installed. The size
    // is in pixels, so text does not grow with the screen's resolution setting.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(12);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Clips a copy of w x h pixels from (sx, sy) in a w_src x h_src source to (x, y) in the
// destination clip rectangle. False when nothing is left.
bool ClipCopy(int& x, int& y, int& w, int& h, int& sx, int& sy, int srcWidth, int srcHeight,
              const Rect& clip) {
    // Source columns left of 0 do not exist, so the destination start moves right by as many: sx =
    // -3, x = 10, w = 8 becomes sx = 0, x = 13, w = 5.
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    // The sizes may drop to zero or below from here on; the test at the end catches that for all
    // the cuts together.
    w = std::min(w, srcWidth - sx);
    h = std::min(h, srcHeight - sy);
    // Cutting at the left also advances the source, so the remaining pixels keep their places: x =
    // 2, w = 10 with clip.left = 5 gives x = 5, w = 7 and sx three further on.
    if (x < clip.left) {
        int d = clip.left - x;
        x += d;
        sx += d;
        w -= d;
    }
    if (y < clip.top) {
        int d = clip.top - y;
        y += d;
        sy += d;
        h -= d;
    }
    // Cuts at the right and bottom leave both starting points alone and only shorten the copy.
    w = std::min(w, clip.right - x);
    h = std::min(h, clip.bottom - y);
    return w > 0 && h > 0;
}

}  // namespace

Framebuffer::Framebuffer(int width, int height)
    : Framebuffer(width, height, DisplayUsesPalette() ? PixelFormat::index8 : PixelFormat::rgb32) {}

Framebuffer::Framebuffer(int width, int height, PixelFormat format)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_format(format) {
    // The cast comes first so that the product is computed in size_t and not in int.
    // BytesPerPixel() reads m_format, which the initializer list has already set.
    m_bytes.assign(static_cast<std::size_t>(m_width) * m_height * BytesPerPixel(), 0);
    m_clip = Bounds();
}

void Framebuffer::Resize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == m_width && height == m_height)
        return;
    // A new width changes where each row starts, so rows are copied one by one: going from 10 to
    // 12 one-byte pixels moves row 1 from offset 10 to 12.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * BytesPerPixel(), 0);
    int rowBytes = std::min(width, m_width) * BytesPerPixel();
    for (int y = 0; y < std::min(height, m_height); ++y) {
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * width * BytesPerPixel(),
                    m_bytes.data() + static_cast<std::size_t>(y) * Stride(), rowBytes);
    }
    // The members change only after the copy, because Stride() in the loop must still describe the
    // old rows.
    m_bytes.swap(bytes);
    m_width = width;
    m_height = height;
    m_clip = Bounds();
}

std::uint32_t Framebuffer::Value(Color c) const {
    return m_format == PixelFormat::index8 ? ColorToIndex(c) : ColorToRgb(c);
}

// Outside the buffer the result is 0, which is also a valid pixel value, so callers cannot tell
// the two apart.
std::uint32_t Framebuffer::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const std::uint8_t* p = m_bytes.data() + static_cast<std::size_t>(y) * Stride() +
                            static_cast<std::size_t>(x) * BytesPerPixel();
    if (m_format == PixelFormat::index8)
        return *p;
    // Blue is the lowest byte: stored bytes 0x30, 0x20, 0x10 read back as 0x102030. The fourth
    // byte is ignored.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// Tests the buffer's bounds but not the clip; callers that must respect the clip test it
// themselves.
void Framebuffer::SetPixel(int x, int y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    std::uint8_t* p = m_bytes.data() + static_cast<std::size_t>(y) * Stride() +
                      static_cast<std::size_t>(x) * BytesPerPixel();
    if (m_format == PixelFormat::index8) {
        *p = static_cast<std::uint8_t>(value);
    } else {
        p[0] = static_cast<std::uint8_t>(value);
        p[1] = static_cast<std::uint8_t>(value >> 8);
        p[2] = static_cast<std::uint8_t>(value >> 16);
        p[3] = 0;
    }
}

// Indices are looked up at the time of the call, so the same stored pixel can give another colour
// after a palette change.
std::uint32_t Framebuffer::PresentedRgb(int x, int y) const {
    std::uint32_t v = Pixel(x, y);
    return m_format == PixelFormat::index8 ? SystemPaletteRgb()[v & 0xFF] : v;
}

void Framebuffer::Fill(const Rect& r, Color c) {
    Rect d = Intersect(r, Clip());
    if (d.IsEmpty())
        return;
    std::uint32_t v = Value(c);
    for (int y = d.top; y < d.bottom; ++y) {
        // One byte is one pixel here, so a row can be set with memset; a four-byte pixel has
        // differing bytes and is written singly.
        if (m_format == PixelFormat::index8) {
            std::memset(m_bytes.data() + static_cast<std::size_t>(y) * Stride() + d.left,
                        static_cast<int>(v), d.Width());
        } else {
            for (int x = d.left; x < d.right; ++x)
                SetPixel(x, y, v);
        }
    }
}

void Framebuffer::Invert(const Rect& r) {
    Rect d = Intersect(r, Clip());
    // The colour mask leaves the unused top byte at 0. As an example for indices, 0x12 becomes
    // 0xED and then 0x12 again.
    std::uint32_t mask = m_format == PixelFormat::index8 ? 0xFF : 0xFFFFFF;
    for (int y = d.top; y < d.bottom; ++y) {
        for (int x = d.left; x < d.right; ++x)
            SetPixel(x, y, Pixel(x, y) ^ mask);
    }
}

void Framebuffer::FrameRect(const Rect& r, Color c) {
    if (r.IsEmpty())
        return;
    // The four edges share their corner pixels, which does no harm when the same colour is written
    // twice.
    Fill(Rect{r.left, r.top, r.right, r.top + 1}, c);
    Fill(Rect{r.left, r.bottom - 1, r.right, r.bottom}, c);
    Fill(Rect{r.left, r.top, r.left + 1, r.bottom}, c);
    Fill(Rect{r.right - 1, r.top, r.right, r.bottom}, c);
}

void Framebuffer::InvertFrame(const Rect& r) {
    if (r.IsEmpty())
        return;
    Invert(Rect{r.left, r.top, r.right, r.top + 1});
    // With a single row the bottom edge is the top edge, and inverting it again would undo the
    // first pass.
    if (r.Height() < 2)
        return;
    Invert(Rect{r.left, r.bottom - 1, r.right, r.bottom});
    // The sides leave out the corner rows already inverted. A 4 x 3 frame takes 4 + 4 + 1 + 1 = 10
    // pixels, each once.
    Invert(Rect{r.left, r.top + 1, r.left + 1, r.bottom - 1});
    if (r.Width() >= 2)
        Invert(Rect{r.right - 1, r.top + 1, r.right, r.bottom - 1});
}

std::size_t Framebuffer::SetBits(std::span<const std::uint8_t> bytes) {
    // Short input replaces only the first pixels and leaves the rest as they were; surplus bytes
    // are ignored.
    std::size_t n = std::min(bytes.size(), m_bytes.size());
    std::memcpy(m_bytes.data(), bytes.data(), n);
    return n;
}

void Framebuffer::Blit(int x, int y, int w, int h, const Framebuffer& src, int sx, int sy) {
    // Rows are copied as raw bytes without conversion, so both sides need the same pixel size and
    // meaning.
    if (src.m_format != m_format)
        return;
    BlitRows(x, y, w, h, std::span(src.m_bytes), src.m_width, src.m_height, sx, sy);
}

void Framebuffer::BlitRows(int x, int y, int w, int h, std::span<const std::uint8_t> pixels,
                           int rowPixels, int rows, int sx, int sy) {
    int bpp = BytesPerPixel();
    // Also keeps the division below from dividing by zero.
    if (rowPixels <= 0)
        return;
    // Counts only complete rows present in the data: 100 bytes with rows of 8 four-byte pixels
    // hold 3 rows, whatever the caller claims.
    rows = std::min<int>(rows, static_cast<int>(pixels.size() / (std::size_t(rowPixels) * bpp)));
    if (!ClipCopy(x, y, w, h, sx, sy, rowPixels, rows, Clip()))
        return;
    for (int row = 0; row < h; ++row) {
        std::memcpy(m_bytes.data() + static_cast<std::size_t>(y + row) * Stride() +
                        static_cast<std::size_t>(x) * bpp,
                    pixels.data() + (static_cast<std::size_t>(sy + row) * rowPixels + sx) * bpp,
                    static_cast<std::size_t>(w) * bpp);
    }
}

void Framebuffer::Scroll(int dx, int dy, const Rect& r) {
    Rect area = Intersect(r, Bounds());
    if (area.IsEmpty() || (dx == 0 && dy == 0))
        return;
    // The source is what lands inside the area after the move.
    Rect src =
        Intersect(Rect{area.left - dx, area.top - dy, area.right - dx, area.bottom - dy}, area);
    // For columns 0 to 10 and dx = 3 the source is columns 0 to 7; a shift of 10 or more leaves
    // nothing to move.
    if (src.IsEmpty())
        return;
    int bpp = BytesPerPixel();
    std::size_t rowBytes = static_cast<std::size_t>(src.Width()) * bpp;
    // A row overlaps itself when dy is 0, hence memmove.
    auto moveRow = [&](int y) {
        std::memmove(m_bytes.data() + static_cast<std::size_t>(y + dy) * Stride() +
                         static_cast<std::size_t>(src.left + dx) * bpp,
                     m_bytes.data() + static_cast<std::size_t>(y) * Stride() +
                         static_cast<std::size_t>(src.left) * bpp,
                     rowBytes);
    };
    // Moving down starts with the lowest row, moving up with the highest, so that no row is
    // overwritten before it has been copied.
    if (dy > 0) {
        for (int y = src.bottom - 1; y >= src.top; --y)
            moveRow(y);
    } else {
        for (int y = src.top; y < src.bottom; ++y)
            moveRow(y);
    }
}

TextMetrics Framebuffer::FontMetrics() {
    QFontMetrics fm(DisplayFont());
    TextMetrics m;
    m.height = fm.ascent() + fm.descent();
    m.ascent = fm.ascent();
    m.externalLeading = std::max(0, fm.leading());
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    // QFontInfo describes the font Qt really matched, which may differ from the one asked for.
    m.variablePitch = !QFontInfo(DisplayFont()).fixedPitch();
    return m;
}

// Uses the same font and Latin-1 conversion as Text, so the width measured here is the width drawn
// there.
int Framebuffer::TextWidth(std::string_view text) {
    QFontMetrics fm(DisplayFont());
    return fm.horizontalAdvance(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

void Framebuffer::Text(int x, int y, std::string_view text, const TextStyle& style) {
    QString s = QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    QFont font = DisplayFont();
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(s);
    int height = fm.ascent() + fm.descent();
    // Empty text ends here, before the background is filled.
    if (width <= 0 || height <= 0)
        return;
    int left = x, top = y;
    // Here y is the baseline: with x = 100, y = 50, width 41 and ascent 12 the cell starts at (80,
    // 38).
    if (style.align == TextAlign::centerBaseline) {
        left = x - width / 2;
        top = y - fm.ascent();
    }
    if (!style.transparent)
        Fill(Rect{left, top, left + width, top + height}, style.background);

    // Rendered as a one-bit mask: a pixel is text or it is not.
    QImage mask(width, height, QImage::Format_Grayscale8);
    // A new QImage has undefined contents, and stray bright pixels would be taken for text.
    mask.fill(0);
    {
        // The inner block ends the painter before the mask is read.
        QPainter p(&mask);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(0, fm.ascent(), s);
    }
    std::uint32_t v = Value(style.text);
    Rect clip = Clip();
    for (int row = 0; row < height; ++row) {
        const uchar* line = mask.constScanLine(row);
        for (int col = 0; col < width; ++col) {
            if (line[col] < 128)
                continue;
            // The clip is tested here because SetPixel does not do it.
            if (clip.Contains(left + col, top + row))
                SetPixel(left + col, top + row, v);
        }
    }
}

}  // namespace platform
