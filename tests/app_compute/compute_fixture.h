// The window over a displayed MAIN image, for the zoom, set-up and export tests.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "platform/dos_path.h"
#include "resources/dialogs.h"

namespace compute_testing {

using namespace app_testing;
using Msgs = std::vector<std::pair<std::string, std::string>>;

// Counts that vary over the image, so that a band shows as more than one colour.
inline std::uint16_t Stripes(unsigned r, unsigned c) {
    return static_cast<std::uint16_t>((r / 4 + c / 4) % 50);
}

inline long double Real(const std::string& text) {
    return std::strtold(text.c_str(), nullptr);
}

struct Region {
    const char* minX = "-2.0";
    const char* maxX = "1.0";
    const char* minY = "-1.125";
    const char* maxY = "1.125";
};

// A complete MAIN of width x height over the region, with depth 50 and largest count 49.
inline std::vector<unsigned char> MainImage(unsigned width, unsigned height, Region region = {}) {
    auto bytes = ImageFile(width, height, 50, Stripes, height, "MAIN");
    ImageHeader h = ImageHeader::FromBytes(bytes.data());
    h.maxCount = 49;
    ImageHeader::SetField(h.minXText, ImageHeader::kTextSize, region.minX);
    ImageHeader::SetField(h.maxXText, ImageHeader::kTextSize, region.maxX);
    ImageHeader::SetField(h.minYText, ImageHeader::kTextSize, region.minY);
    ImageHeader::SetField(h.maxYText, ImageHeader::kTextSize, region.maxY);
    const auto hb = h.ToBytes();
    std::copy(hb.begin(), hb.end(), bytes.begin());
    return bytes;
}

class ComputeTest : public AppTest {
  protected:
    // MAIN shown and painted in a client area of cx x cy.
    void OpenMain(unsigned width = 320, unsigned height = 240, int cx = 640, int cy = 480,
                  Region region = {}) {
        Put("MAIN.ZIM", MainImage(width, height, region));
        Put("MAIN.CLR", ColorFile());
        Start(cx, cy);
        StartUp();
        driver.ProcessEvents();
        ASSERT_TRUE(win->DisplayedImage().IsOpen());
        ASSERT_TRUE(win->Selection().painted);
        // Exports go to the current directory.
        ASSERT_TRUE(platform::SetCurrentDirectory("C:\\ZELTO"));
    }

    // Open Image of MAIN again, as after a zoom the window opened.
    void ReopenMain() {
        driver.AnswerFileDialog({true, "C:\\ZELTO", {"MAIN.ZIM"}});
        driver.PressKey(*win, platform::Key::f2);
        driver.ProcessEvents();
        ASSERT_EQ(win->DisplayedImage().BaseName(), "MAIN");
    }

    // The raw pixels of the whole client area.
    std::vector<std::uint32_t> Screen() {
        driver.ProcessEvents();
        platform::Framebuffer& fb = win->ClientArea();
        std::vector<std::uint32_t> px;
        px.reserve(static_cast<std::size_t>(fb.Width()) * fb.Height());
        for (int y = 0; y < fb.Height(); ++y) {
            for (int x = 0; x < fb.Width(); ++x)
                px.push_back(fb.Pixel(x, y));
        }
        return px;
    }

    // The screen is `before` with exactly the outline of r inverted.
    ::testing::AssertionResult ShowsOutlined(const std::vector<std::uint32_t>& before,
                                             const platform::Rect& r) {
        const std::vector<std::uint32_t> now = Screen();
        const int w = win->ClientRect().Width();
        const std::uint32_t mask = win->Display().palettedev ? 0xFFu : 0xFFFFFFu;
        for (std::size_t i = 0; i < now.size(); ++i) {
            const int x = static_cast<int>(i) % w;
            const int y = static_cast<int>(i) / w;
            const bool edge = r.Contains(x, y) &&
                              (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
            const std::uint32_t want = edge ? before[i] ^ mask : before[i];
            if (now[i] != want) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << now[i] << ", not " << want;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The set-up dialog filled with these texts (the others as pre-filled) and confirmed.
    static platform::DialogScript Fill(std::vector<std::pair<int, std::string>> texts,
                                       std::vector<std::pair<int, bool>> boxes = {}) {
        platform::DialogScript s;
        for (auto& [id, text] : texts)
            s.SetText(id, text);
        for (auto& [id, on] : boxes)
            s.Check(id, on);
        s.Press(platform::kIdOk);
        return s;
    }

    // The view scrolled to these positions, in units of 8 pixels, as its bars move: across on
    // the thumb's release, down as the thumb is dragged.
    void ScrollTo(int xpos, int ypos) {
        win->OnScroll(platform::ScrollBarId::horizontal, platform::kThumbPosition, xpos);
        win->OnScroll(platform::ScrollBarId::vertical, platform::kThumbTrack, ypos);
        ASSERT_EQ(win->Scroll().xpos, xpos);
        ASSERT_EQ(win->Scroll().ypos, ypos);
        driver.ProcessEvents();
    }

    // The client area of the size expected, the view scrolled and the selection drawn.
    void SelectScrolled(int clientWidth, int clientHeight, int xpos, int ypos,
                        const platform::Rect& selection) {
        ASSERT_EQ(win->ClientRect().Width(), clientWidth);
        ASSERT_EQ(win->ClientRect().Height(), clientHeight);
        ASSERT_NO_FATAL_FAILURE(ScrollTo(xpos, ypos));
        win->DrawSelection(selection);
        ASSERT_EQ(win->Selection().select, selection);
    }

    // The corners the set-up offers when Enter opens it (then cancelled).
    struct SetupCorners {
        std::string minX, maxX, minY, maxY;
    };
    SetupCorners CornersOnEnter() {
        SetupCorners c;
        driver.AnswerDialog(platform::DialogScript()
                                .Inspect([&](platform::Dialog& d) {
                                    c.minX = d.GetItemText(IDC_MINX);
                                    c.maxX = d.GetItemText(IDC_MAXX);
                                    c.minY = d.GetItemText(IDC_MINY);
                                    c.maxY = d.GetItemText(IDC_MAXY);
                                })
                                .Press(platform::kIdCancel));
        driver.PressKey(*win, platform::Key::enter);
        return c;
    }

    bool Exists(const std::string& name) { return std::filesystem::exists(OnZelto(name)); }

    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(OnZelto("")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace compute_testing
