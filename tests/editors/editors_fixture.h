// The window with an image MAIN open in colour, and the colour tables the editor tests use.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <array>

#include "app/app_fixture.h"
#include "editors/templates.h"

namespace editors_testing {

using namespace app_testing;

struct RangeSpec {
    std::uint16_t style = HIS;
    std::int16_t length = 10;
    ColorTriple start{255, 0, 0};
    ColorTriple end{0, 0, 255};
};
struct BandSpec {
    std::uint16_t start = 0;
    std::vector<std::uint16_t> ranges{0};
    std::uint16_t width = 1, offset = 0, alternate = 0;
};

// A colour file of the given ranges and bands; the band slots left over are free-slot patterns.
inline std::vector<unsigned char> Table(const std::vector<RangeSpec>& ranges,
                                        const std::vector<BandSpec>& bands) {
    CColorTable t;
    t.SetNRanges(static_cast<std::int16_t>(ranges.size()));
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        ColorRange& r = t.Range(static_cast<int>(i));
        r.style = ranges[i].style;
        r.length = ranges[i].length;
        r.start = ranges[i].start;
        r.end = ranges[i].end;
    }
    t.SetNBands(static_cast<std::int16_t>(bands.size()));
    for (int j = 0; j < 4; ++j) {
        ColorBand& b = t.Band(j);
        if (j < static_cast<int>(bands.size())) {
            b.start = bands[j].start;
            b.width = bands[j].width;
            b.offset = bands[j].offset;
            b.alternate = bands[j].alternate;
            b.nranges = static_cast<std::int16_t>(bands[j].ranges.size());
            std::copy(bands[j].ranges.begin(), bands[j].ranges.end(), b.ranges.begin());
        } else {
            b.start = 16383;
            b.width = 1;
            b.nranges = 1;
        }
    }
    auto bytes = t.ToFileBytes();
    return {bytes.begin(), bytes.end()};
}

// Counts 0..49 along the rows: each column shows the lookup of its count.
inline auto Ramp() {
    return [](unsigned, unsigned c) { return static_cast<std::uint16_t>(c % 50); };
}

class EditorsTest : public AppTest {
  protected:
    // A window that goes while its palette turns leaves the loop paced; the next test starts
    // unpaced.
    ~EditorsTest() override {
        win.reset();
        platform::Application::Instance()->SetAnimationPacing(false);
    }
    // MAIN (64 x 48, counts 0..49) with the given colour file, shown and painted.
    void OpenMain(const std::vector<unsigned char>& clr = ColorFile(),
                  platform::DisplayKind kind = platform::DisplayKind::palette) {
        platform::SetDisplayKind(kind);
        Put("MAIN.ZIM", ImageFile(64, 48, 50, Ramp(), 48, "MAIN"));
        Put("MAIN.CLR", clr);
        Start();
        StartUp();
        ASSERT_TRUE(win->DisplayedImage().IsOpen());
        driver.ProcessEvents();
    }
    // What the screen shows at the image's columns 0..49 of its first row.
    std::vector<std::uint32_t> Shown() {
        std::vector<std::uint32_t> px;
        for (int c = 0; c < 50; ++c)
            px.push_back(driver.PresentedPixel(*win, 288 + c, 216));
        return px;
    }
    void Command(int id) { driver.SendCommand(*win, id); }
};

// The pixels an owner-drawn item (or any control) presents now.
inline QImage Grab(platform::Dialog& d, int id) {
    QCoreApplication::sendPostedEvents();
    return d.ItemWidget(id)->grab().toImage();
}

inline std::uint32_t Rgb(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}

}  // namespace editors_testing
