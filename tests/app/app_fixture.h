// The real main window on the offscreen platform, driven as a user would through the test
// driver, over a temporary image directory C:\ZELTO.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "color/color_table.h"
#include "compute/setup.h"
#include "image/paths.h"
#include "image/settings.h"
#include "platform/bytes.h"
#include "platform/gui/application.h"
#include "platform/gui/display.h"
#include "platform/gui/palette.h"
#include "platform/gui/test_driver.h"
#include "resources/commands.h"
#include "support/temp_dir.h"

namespace app_testing {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// A colour file: one HIS range of `length` entries from red to blue, one band from 0.
inline std::vector<unsigned char> ColorFile(int length = 100) {
    CColorTable t;
    t.SetNRanges(1);
    t.Range(0).style = HIS;
    t.Range(0).length = static_cast<std::int16_t>(length);
    t.Range(0).start = {255, 0, 0};
    t.Range(0).end = {0, 0, 255};
    t.SetNBands(1);
    t.Band(0).start = 0;
    t.Band(0).width = 1;
    t.Band(0).nranges = 1;
    for (int j = 1; j < 4; ++j) {  // free slots, as files carry them
        t.Band(j).start = 16383;
        t.Band(j).width = 1;
        t.Band(j).nranges = 1;
    }
    auto b = t.ToFileBytes();
    return {b.begin(), b.end()};
}

// An image file of width x height whose row r, column c holds counts(r, c); only the first
// `storedRows` rows are written.
template <typename F>
std::vector<unsigned char> ImageFile(unsigned width, unsigned height, std::uint16_t limit, F counts,
                                     unsigned storedRows, const char* name = "IMG") {
    ImageHeader h;
    h.right = static_cast<std::int16_t>(width - 1);
    h.top = static_cast<std::int16_t>(height - 1);
    h.limit = limit;
    h.maxCount = limit;
    std::snprintf(h.minXText, sizeof h.minXText, "-2.0");
    std::snprintf(h.maxXText, sizeof h.maxXText, "1.0");
    std::snprintf(h.minYText, sizeof h.minYText, "-1.125");
    std::snprintf(h.maxYText, sizeof h.maxYText, "1.125");
    h.SetName(name);
    auto hb = h.ToBytes();
    std::vector<unsigned char> bytes(hb.begin(), hb.end());
    for (unsigned r = 0; r < storedRows; ++r) {
        for (unsigned c = 0; c < width; ++c) {
            const std::uint16_t v = counts(r, c);
            bytes.push_back(static_cast<unsigned char>(v));
            bytes.push_back(static_cast<unsigned char>(v >> 8));
        }
    }
    return bytes;
}

class AppTest : public ::testing::Test {
  protected:
    AppTest() {
        platform::SetDisplayKind(platform::DisplayKind::palette);
        platform::ResetSystemPalette();
        std::filesystem::create_directories(tmp.OnC("ZELTO"));
    }
    ~AppTest() override {
        win.reset();
        platform::ShowCursor(true);
        while (platform::CursorShowCount() > 0)
            platform::ShowCursor(false);
        while (platform::CursorShowCount() < 0)
            platform::ShowCursor(true);
        platform::Application::Instance()->SetIdleHandler({});
    }

    // Puts a file into C:\ZELTO.
    void Put(const std::string& name, const std::vector<unsigned char>& bytes) {
        WriteBytes(tmp.OnC("ZELTO/" + name), bytes);
    }
    std::filesystem::path OnZelto(const std::string& name) { return tmp.OnC("ZELTO/" + name); }

    // Starts the program's window as InitInstance does, with the settings of zelto.ini (and
    // imageDir for its image directory when set); the idle calls come from the driver.
    void Start(int width = 640, int height = 480) {
        ProgramSettings settings = ReadProgramSettings(ComputeUse::window);
        if (imageDir)
            settings.images = *imageDir;
        win = std::make_unique<CMainWindow>(settings);
        ASSERT_TRUE(win->Display().created);
        platform::Application::Instance()->SetIdleHandler(
            [this](long count) { return win->OnIdle(count); });
        win->Show(platform::ShowMode::normal);
        driver.ProcessEvents();
        win->SetClientSize(width, height);
        driver.ProcessEvents();
    }
    // The first idle call: the default image and the resume of a saved computation.
    void StartUp() { driver.RunIdle(1); }
    void RunUntilDone(long maxCalls = 1000000) {
        ASSERT_TRUE(driver.RunIdleUntil([&] { return !win->Job().active; }, maxCalls));
    }
    std::vector<std::pair<std::string, std::string>> Messages() const {
        std::vector<std::pair<std::string, std::string>> m;
        for (const auto& r : driver.Messages())
            m.emplace_back(r.text, r.caption);
        return m;
    }

    testing_support::TempDir tmp;
    platform::TestDriver driver;
    std::optional<ImageDirectory> imageDir;  // in place of zelto.ini's, when set
    std::unique_ptr<CMainWindow> win;
};

}  // namespace app_testing
