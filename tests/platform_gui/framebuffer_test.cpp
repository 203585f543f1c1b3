/*
 * Checks the drawing operations of Framebuffer pixel by pixel, mostly on buffers filled by
 * Pattern. A typical test draws on one buffer and works out, for each position, which pixel of an
 * untouched twin or source should be there. The inversion and blit tests run with index8 and
 * rgb32, since a pixel is one palette index in the first and a packed colour in the second.
 * Rectangles include their left and top edges and exclude right and bottom.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/gui/display.h"
#include "platform/gui/framebuffer.h"
#include "platform/gui/palette.h"

namespace platform {
namespace {

// A buffer whose pixel (x, y) holds a value unique to it.
Framebuffer Pattern(int w, int h, PixelFormat f) {
    Framebuffer fb(w, h, f);
    // In the index format the value steps by 7 across and 13 down, modulo 256, so (3, 2) holds 21
    // + 26 = 47. In the direct format x and y go into two of the colour bytes. A pixel that lands
    // one row or column off therefore differs from the expected one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            fb.SetPixel(x, y,
                        f == PixelFormat::index8 ? (x * 7 + y * 13) & 0xFF
                                                 : PackRgb(x & 0xFF, y & 0xFF, 0x5A));
    return fb;
}

TEST(FramebufferTest, InvertTwiceRestoresInBothFormats) {
    for (PixelFormat f : {PixelFormat::index8, PixelFormat::rgb32}) {
        Framebuffer fb = Pattern(20, 10, f);
        Framebuffer before = Pattern(20, 10, f);
        Rect r{3, 2, 17, 9};
        fb.Invert(r);
        // (3, 2) is the first pixel inside the rectangle: 47 becomes 47 ^ 0xFF = 208 in the index
        // format. In the direct format just the three colour bytes flip. (2, 2) lies directly left
        // of the edge and must stay.
        EXPECT_EQ(fb.Pixel(3, 2),
                  before.Pixel(3, 2) ^ (f == PixelFormat::index8 ? 0xFFu : 0xFFFFFFu));
        EXPECT_EQ(fb.Pixel(2, 2), before.Pixel(2, 2));
        fb.Invert(r);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(fb.Pixel(x, y), before.Pixel(x, y));
    }
}

// Inverting a pixel twice restores it, so a frame drawn as four full sides would lose its corners,
// and a frame one pixel wide or high would vanish altogether. The thin rectangles are here to
// catch that.
TEST(FramebufferTest, InvertFrameInvertsEachEdgePixelOnceInBothFormats) {
    const Rect cases[] = {
        {3, 2, 17, 9}, {5, 5, 6, 9}, {4, 4, 12, 5},
        {6, 3, 8, 5},  {7, 7, 8, 8}, {-3, -2, 5, 4}};  // a column, a row, 2 x 2, one pixel, clipped
    for (PixelFormat f : {PixelFormat::index8, PixelFormat::rgb32}) {
        const std::uint32_t mask = f == PixelFormat::index8 ? 0xFFu : 0xFFFFFFu;
        for (const Rect& r : cases) {
            Framebuffer fb = Pattern(20, 10, f);
            const Framebuffer before = Pattern(20, 10, f);
            fb.InvertFrame(r);
            for (int y = 0; y < 10; ++y) {
                for (int x = 0; x < 20; ++x) {
                    // The edge is taken from the rectangle as given, not from its visible part.
                    // For {-3, -2, 5, 4} just column 4 and row 3 can be seen; the buffer's own
                    // border at x = 0 is not a side of the frame and stays as it was.
                    const bool edge = r.Contains(x, y) && (x == r.left || x == r.right - 1 ||
                                                           y == r.top || y == r.bottom - 1);
                    ASSERT_EQ(fb.Pixel(x, y), before.Pixel(x, y) ^ (edge ? mask : 0u))
                        << x << ", " << y << " in " << r.left << "," << r.top;
                }
            }
        }
    }
}

TEST(FramebufferTest, BandBlitsAreClippedAtEveryEdge) {
    // An 8-row band 12 pixels wide, blitted into a 16 x 16 buffer at places that cross each edge.
    struct Case {
        const char* what;
        int x, y, w, h, sx;
    };
    // With x = -5 the buffer's columns 0 to 6 show band columns 5 to 11. With a source offset of 5
    // the same band columns appear, but because the source runs out after 7 pixels. With a source
    // of -3 the first three columns stay untouched and band column 0 lands at x = 3.
    const Case cases[] = {
        {"inside", 2, 4, 12, 8, 0},        {"left edge", -5, 0, 12, 8, 0},
        {"right edge", 10, 3, 12, 8, 0},   {"top edge", 1, -3, 12, 8, 0},
        {"bottom edge", 0, 12, 12, 8, 0},  {"corner", 9, 11, 12, 8, 0},
        {"source offset", 0, 0, 12, 8, 5}, {"wider than source", 0, 0, 40, 8, 0},
        {"outside", 20, 0, 12, 8, 0},      {"negative source", 0, 0, 12, 8, -3},
    };
    for (PixelFormat f : {PixelFormat::index8, PixelFormat::rgb32}) {
        Framebuffer band = Pattern(12, 8, f);
        // The same pixels as plain bytes, so that Blit and BlitRows can be held to one expected
        // picture.
        std::vector<std::uint8_t> raw(band.Data(), band.Data() + band.Stride() * 8);
        for (const Case& c : cases) {
            for (bool fromRows : {false, true}) {
                Framebuffer fb(16, 16, f);
                fb.Fill(fb.Bounds(), Color::PaletteIndex(1));
                // Read back from the buffer, because the direct format stores a colour and not the
                // index 1.
                std::uint32_t marker = fb.Pixel(0, 0);
                if (fromRows)
                    fb.BlitRows(c.x, c.y, c.w, c.h, raw, 12, 8, c.sx, 0);
                else
                    fb.Blit(c.x, c.y, c.w, c.h, band, c.sx, 0);
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 16; ++x) {
                        int bx = x - c.x + c.sx, by = y - c.y;
                        // A pixel is covered when it lies in the target rectangle and its source
                        // position lies in the 12 by 8 band. There is no test for by >= 0, since y
                        // >= c.y already ensures it.
                        bool covered = x - c.x < c.w && x >= c.x && y >= c.y && y - c.y < c.h &&
                                       bx >= 0 && bx < 12 && by < 8;
                        std::uint32_t want = covered ? band.Pixel(bx, by) : marker;
                        ASSERT_EQ(fb.Pixel(x, y), want) << c.what << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(FramebufferTest, DirectRowsAreBlueGreenRedZero) {
    Framebuffer fb(2, 1, PixelFormat::rgb32);
    // Four bytes make a pixel, lowest colour byte first: 0x10, 0x20, 0x30 reads as 0x302010, and
    // 0xFF, 0x00, 0x80 as 0x8000FF.
    const std::uint8_t row[] = {0x10, 0x20, 0x30, 0, 0xFF, 0x00, 0x80, 0};
    fb.BlitRows(0, 0, 2, 1, row, 2, 1, 0, 0);
    EXPECT_EQ(fb.Pixel(0, 0), 0x302010u);
    EXPECT_EQ(fb.PresentedRgb(1, 0), 0x8000FFu);
}

TEST(FramebufferTest, ScrollMovesPixelsAndKeepsTheUncoveredStrip) {
    struct Case {
        int dx, dy;
    };
    for (Case c : {Case{-8, 0}, Case{8, 0}, Case{0, -8}, Case{0, 8}}) {
        Framebuffer fb = Pattern(32, 24, PixelFormat::index8);
        Framebuffer before = Pattern(32, 24, PixelFormat::index8);
        fb.Scroll(c.dx, c.dy, fb.Bounds());
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The pixel now at x came from x - dx. With dx = -8 column 0 shows the old column
                // 8, while columns 24 to 31 have no source in the buffer and keep their old
                // content; redrawing that strip is left to the caller.
                int sx = x - c.dx, sy = y - c.dy;
                bool moved = sx >= 0 && sx < 32 && sy >= 0 && sy < 24;
                ASSERT_EQ(fb.Pixel(x, y), moved ? before.Pixel(sx, sy) : before.Pixel(x, y))
                    << c.dx << "," << c.dy << " at " << x << "," << y;
            }
        }
    }
}

TEST(FramebufferTest, DrawingStaysInsideTheClip) {
    Framebuffer fb(10, 10, PixelFormat::index8);
    // Covers pixels 2 to 4 in both directions, so (4, 4) is the last one drawn and (5, 5) keeps
    // the 0 of a new buffer.
    fb.SetClip(Rect{2, 2, 5, 5});
    fb.Fill(fb.Bounds(), Color::PaletteIndex(9));
    fb.Invert(fb.Bounds());
    // Pixels inside the clip have been through both calls, 9 and then 9 ^ 0xFF = 246, which shows
    // that Fill and Invert both obey it.
    fb.ResetClip();
    EXPECT_EQ(fb.Pixel(2, 2), 9 ^ 0xFF);
    EXPECT_EQ(fb.Pixel(4, 4), 9 ^ 0xFF);
    EXPECT_EQ(fb.Pixel(5, 5), 0u);
    EXPECT_EQ(fb.Pixel(1, 3), 0u);
}

TEST(FramebufferTest, TextOnThePaletteDisplayIsOneIndexAndAligned) {
    Framebuffer fb(200, 60, PixelFormat::index8);
    fb.Fill(fb.Bounds(), Color::PaletteIndex(3));
    // The last argument makes the background transparent, so the white given here must not appear
    // in the result.
    TextStyle style{TextAlign::centerBaseline, Color::PaletteIndex(200), Color::Rgb(255, 255, 255),
                    true};
    fb.Text(100, 40, "No Image currently selected!", style);
    std::set<std::uint32_t> seen;
    int minX = 200, maxX = -1, maxY = -1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            std::uint32_t v = fb.Pixel(x, y);
            seen.insert(v);
            if (v == 200) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    // Exactly the ground and the text index: smoothed letters would bring in other indices, and an
    // opaque background would add white.
    EXPECT_EQ(seen, (std::set<std::uint32_t>{3, 200}));
    // Centred on x = 100 (within a pixel or two of rounding), ink on and above the baseline
    // except for descenders.
    EXPECT_NEAR((minX + maxX) / 2.0, 100.0, 3.0);
    // Height minus ascent is the depth below the baseline that descenders such as the g in "Image"
    // may use.
    EXPECT_LE(maxY, 40 + Framebuffer::FontMetrics().height - Framebuffer::FontMetrics().ascent);

    // Left/top with an opaque background: the cell starts at the point.
    Framebuffer cell(100, 30, PixelFormat::index8);
    cell.Text(10, 5, "W",
              TextStyle{TextAlign::leftTop, Color::Rgb(0, 0, 0), Color::Rgb(255, 255, 255), false});
    EXPECT_EQ(cell.Pixel(9, 5), 0u);
    // White maps to index 255. The corner of the cell shows background because a W leaves it free
    // of ink, while the pixels directly left of it and above it are untouched.
    EXPECT_EQ(cell.Pixel(10, 5), 255u);
    EXPECT_EQ(cell.Pixel(10, 4), 0u);
}

TEST(FramebufferTest, ResizeKeepsTheTopLeft) {
    Framebuffer fb = Pattern(8, 8, PixelFormat::index8);
    Framebuffer before = Pattern(8, 8, PixelFormat::index8);
    // Wider and lower at once: (7, 3) is the last corner that old and new sizes share, and (10, 1)
    // lies in the added columns, which are zero.
    fb.Resize(12, 4);
    EXPECT_EQ(fb.Pixel(7, 3), before.Pixel(7, 3));
    EXPECT_EQ(fb.Pixel(10, 1), 0u);
}

}  // namespace
}  // namespace platform
