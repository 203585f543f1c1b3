// A persistent pixel buffer, the way a screen holds its pixels: each window's client area and each
// owner-drawn item has one, and so does every memory bitmap the program blits from. On a palette
// display a pixel is a system palette index (one byte); otherwise a 0x00RRGGBB colour (four
// bytes, stored as blue, green, red, 0). Every operation is clipped to the buffer and to the clip
// rectangle (a paint sets it to the update rectangle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gui/types.h"

namespace platform {

enum class PixelFormat { index8, rgb32 };

// Text alignment: the reference point is the top-left corner of the text, or the centre of its
// baseline.
enum class TextAlign { leftTop, centerBaseline };

struct TextStyle {
    TextAlign align = TextAlign::leftTop;
    Color text = Color::Rgb(0, 0, 0);
    Color background = Color::Rgb(255, 255, 255);
    bool transparent = false;  // leave the background of the text cell as it is
};

// Metrics of the font framebuffer text is drawn in.
struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    bool variablePitch = true;  // the font is proportional
};

class Framebuffer {
  public:
    // Format of the current display (index8 on every palette kind).
    Framebuffer(int width, int height);
    Framebuffer(int width, int height, PixelFormat format);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    PixelFormat Format() const { return m_format; }
    int BytesPerPixel() const { return m_format == PixelFormat::index8 ? 1 : 4; }
    Rect Bounds() const { return Rect{0, 0, m_width, m_height}; }

    // Keeps the pixels that still fit at the top left; new pixels are 0.
    void Resize(int width, int height);

    // Drawing is limited to this rectangle (and the buffer) until reset.
    void SetClip(const Rect& clip) { m_clip = clip; }
    void ResetClip() { m_clip = Bounds(); }
    Rect Clip() const { return Intersect(m_clip, Bounds()); }

    void Fill(const Rect& r, Color c);
    // Index XOR 0xFF on the palette display, colour XOR white otherwise: twice restores.
    void Invert(const Rect& r);
    // A frame one pixel wide inside r.
    void FrameRect(const Rect& r, Color c);
    // Inverts the frame one pixel wide inside r, each pixel once: twice restores.
    void InvertFrame(const Rect& r);

    // Replaces the pixels row by row from raw bytes (BytesPerPixel() each, rows without padding),
    // as many as the buffer holds. Returns the number of bytes taken (0 when bytes is empty).
    std::size_t SetBits(std::span<const std::uint8_t> bytes);

    // Copies w x h pixels from src at (sx, sy) to (x, y), clipped on every side to both buffers
    // and to the clip rectangle. The formats must match; nothing is copied otherwise.
    void Blit(int x, int y, int w, int h, const Framebuffer& src, int sx, int sy);
    // The same from rows of raw pixels: rows of rowPixels pixels, `rows` of them.
    void BlitRows(int x, int y, int w, int h, std::span<const std::uint8_t> pixels, int rowPixels,
                  int rows, int sx, int sy);

    // Moves the pixels inside r by (dx, dy); the strip left uncovered keeps its old pixels.
    void Scroll(int dx, int dy, const Rect& r);

    // Draws text in the display font. On the palette display every text pixel is the one index
    // of the text colour (no blending).
    void Text(int x, int y, std::string_view text, const TextStyle& style);
    static TextMetrics FontMetrics();
    static int TextWidth(std::string_view text);

    // Raw pixel: the index, or 0x00RRGGBB.
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t value);
    // The colour the pixel shows now: through the current system palette on the palette display.
    std::uint32_t PresentedRgb(int x, int y) const;

    const std::uint8_t* Data() const { return m_bytes.data(); }
    std::uint8_t* Data() { return m_bytes.data(); }
    int Stride() const { return m_width * BytesPerPixel(); }

  private:
    std::uint32_t Value(Color c) const;

    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormat::index8;
    Rect m_clip;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace platform
