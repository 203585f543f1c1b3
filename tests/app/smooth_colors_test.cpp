// The Color menu's Smooth Colors item: saved in zelto.ini, greyed on the palette display, and on
// the direct display the image blended by NAME.ZSM, which the window writes when it is missing.
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "app_fixture.h"
#include "compute/smooth.h"
#include "interchange/export_pixels.h"

namespace app_testing {
namespace {

// Runs the main window on a 24 x 8 MAIN image, toggles the blending through the menu and compares
// raw client pixels with a picture built apart from the window. The flow in most tests is to put
// the files, start on a display kind, take the plain pixels, choose the item, let events or idle
// calls run, then take the pixels again. Expected redraws the image from its file and blends it
// with the same SmoothBlend, while EscapeCounts supplies counts that fit the points wherever the
// window has to write the values itself. The setting lives in zelto.ini and outlasts a window, so
// each test must keep track of whether it is on.
constexpr unsigned kW = 24, kH = 8;
constexpr std::uint16_t kLimit = 50;

// Counts of a plain escape-time loop over the fixture's header bounds, with the points reached
// by repeated additions as the computation reaches them.
std::vector<std::uint16_t> EscapeCounts() {
    // The steps are 3 / 24 = 0.125 and -2.25 / 8 = -0.28125, both exact in binary, so the repeated
    // additions gather no rounding error. The first point, (-2, 1.125), passes the test once from
    // zero and then has 4 + 1.27 > 4, so its count is 1. A point that never leaves stops at
    // kLimit.
    const long double minX = -2.0L, maxY = 1.125L;
    const long double stepX = (1.0L - minX) / kW, stepY = -(maxY - -1.125L) / kH;
    std::vector<std::uint16_t> counts;
    long double cy = maxY;
    for (unsigned r = 0; r < kH; ++r, cy = cy + stepY) {
        long double cx = minX;
        for (unsigned c = 0; c < kW; ++c, cx = cx + stepX) {
            long double x = 0, y = 0;
            std::uint16_t n = 0;
            while (n < kLimit && x * x + y * y <= 4.0L) {
                // The new x waits in nx because the next line still needs the old one.
                const long double nx = x * x - y * y + cx;
                y = 2 * x * y + cy;
                x = nx;
                ++n;
            }
            counts.push_back(n);
        }
    }
    return counts;
}

// Four bytes a value, in row order. The bits are copied with memcpy, since reading a float through
// an integer pointer would be undefined.
std::vector<unsigned char> SmoothBytes(const std::vector<float>& values) {
    std::vector<unsigned char> bytes(4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        platform::PutU32(&bytes[4 * i], bits);
    }
    return bytes;
}

class SmoothColorsTest : public AppTest {
  protected:
    // MAIN of kW x kH pixels whose counts step along each row, some of them inside.
    void PutMain() {
        Put("MAIN.ZIM",
            ImageFile(
                kW, kH, kLimit, [](unsigned r, unsigned c) { return Count(r, c); }, kH, "MAIN"));
        Put("MAIN.CLR", ColorFile());
    }
    // Row 0 ends at 46 and so has no inside pixel. Row 1 reaches the limit at column 22, where 7 +
    // 44 = 51 is cut to 50, and in row 7 only column 0, with 49, stays below it.
    static std::uint16_t Count(unsigned r, unsigned c) {
        return static_cast<std::uint16_t>(std::min<unsigned>(r * 7 + c * 2, kLimit));
    }
    // The kind is set before Start so that the new window comes up on it. An earlier window must
    // be reset first. The events at the end let the image be painted before pixels are read.
    void StartOn(platform::DisplayKind kind) {
        platform::SetDisplayKind(kind);
        Start();
        StartUp();
        ASSERT_TRUE(win->DisplayedImage().IsOpen());
        driver.ProcessEvents();
    }
    // A missing file reads as an empty string, so a search for a key then simply fails.
    std::string Ini() {
        std::ifstream ini(tmp.Path() / "config" / "zelto" / "zelto.ini");
        return {std::istreambuf_iterator<char>(ini), std::istreambuf_iterator<char>()};
    }
    // What the image view shows, a client pixel per image pixel (0x00RRGGBB).
    std::vector<std::uint32_t> Shown() {
        // Assumes a 640 x 480 client area with the image centred in it: the corner is at x = 308,
        // y = 236. Pixels come out row by row, so index r * kW + c matches the values and the
        // counts.
        const int x0 = (640 - static_cast<int>(kW)) / 2, y0 = (480 - static_cast<int>(kH)) / 2;
        std::vector<std::uint32_t> px;
        for (unsigned r = 0; r < kH; ++r)
            for (unsigned c = 0; c < kW; ++c)
                px.push_back(
                    driver.RawPixel(*win, x0 + static_cast<int>(c), y0 + static_cast<int>(r)));
        return px;
    }
    // The image drawn as the view draws it by count, blended by `values` where given.
    std::vector<std::uint32_t> Expected(const std::vector<float>* values) {
        // A second reader on the same path leaves the window's own file position alone. The checks
        // here are EXPECT because ASSERT cannot be used in a function that returns a value.
        CImageFile img;
        img.SetPath(win->DisplayedImage().Path());
        EXPECT_EQ(img.OpenForRead(), 1);
        const auto lookup = win->Colors().colortable.Lookup();
        std::vector<std::uint16_t> counts(kW * kH);
        std::vector<std::uint32_t> cells(kW * kH);
        EXPECT_EQ(img.ReadBlockColors(counts.data(), kW * kH,
                                      reinterpret_cast<const std::uint32_t*>(lookup.data()),
                                      cells.data(), win->Colors().colortable.LookupCells()),
                  1);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::uint8_t blended[3];
            // Where SmoothBlend declines, the cell keeps the colour of its count. A blend replaces
            // three bytes of the cell, and the mask drops the fourth, which Shown does not report
            // either.
            if (values && SmoothBlend(lookup, counts[i], (*values)[i], kLimit, blended))
                std::memcpy(&cells[i], blended, 3);
            cells[i] &= 0xFFFFFFu;
        }
        return cells;
    }
};

// Three sessions: the first turns the item on, the second must find it on and turns it off, the
// third must find it off. Resetting the window between them leaves zelto.ini as the only carrier
// of the choice.
TEST_F(SmoothColorsTest, TheItemIsSavedAndReadAtStartUp) {
    PutMain();
    StartOn(platform::DisplayKind::direct);
    EXPECT_TRUE(win->MenuItemEnabled(IDM_SMOOTHCOLORS));
    EXPECT_FALSE(win->MenuItemChecked(IDM_SMOOTHCOLORS));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
    EXPECT_TRUE(win->MenuItemChecked(IDM_SMOOTHCOLORS));
    EXPECT_NE(Ini().find("smooth=1"), std::string::npos) << Ini();

    win.reset();
    StartOn(platform::DisplayKind::direct);
    EXPECT_TRUE(win->SmoothColors());
    EXPECT_TRUE(win->MenuItemChecked(IDM_SMOOTHCOLORS));
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
    EXPECT_NE(Ini().find("smooth=0"), std::string::npos) << Ini();
    win.reset();
    StartOn(platform::DisplayKind::direct);
    EXPECT_FALSE(win->SmoothColors());
}

TEST_F(SmoothColorsTest, OnTheDirectDisplayPixelsBlendByTheSmoothValues) {
    PutMain();
    // Fractions across the row, the inside pixels at the limit, one value that is no number.
    std::vector<float> values;
    // The fractions are eighths and exact in a float: row 1, column 3 has count 13 and value
    // 13.375.
    for (unsigned r = 0; r < kH; ++r)
        for (unsigned c = 0; c < kW; ++c)
            values.push_back(static_cast<float>(Count(r, c)) + 0.125f * static_cast<float>(c % 8));
    // Index 5 is row 0, column 5, with count 10. Its value would have been 10.625, which could
    // blend, so an unchanged pixel there is due to the NaN.
    values[5] = std::numeric_limits<float>::quiet_NaN();
    Put("MAIN.ZSM", SmoothBytes(values));
    StartOn(platform::DisplayKind::direct);
    const std::vector<std::uint32_t> plain = Shown();
    EXPECT_EQ(plain, Expected(nullptr));

    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
    driver.ProcessEvents();
    const std::vector<std::uint32_t> smooth = Shown();
    EXPECT_EQ(smooth, Expected(&values));
    EXPECT_NE(smooth, plain);
    EXPECT_EQ(smooth[5], plain[5]) << "a value that is no number blends nothing";

    // Off again: exactly today's pixels.
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
    driver.ProcessEvents();
    EXPECT_EQ(Shown(), plain);
}

TEST_F(SmoothColorsTest, ASmoothFileNotTheImagesBlendsNothingAndIsWrittenAnew) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::size_t values;
        bool older;
    } kCases[] = {{"cut short", kW * kH - 1, false}, {"older than the image", kW * kH, true}};
    // Counts of the real points are needed here because the window computes the new values from
    // those points. The made-up counts of PutMain would not belong to them.
    const std::vector<std::uint16_t> counts = EscapeCounts();
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        Put("MAIN.ZIM",
            ImageFile(
                kW, kH, kLimit, [&](unsigned r, unsigned c) { return counts[r * kW + c]; }, kH,
                "MAIN"));
        Put("MAIN.CLR", ColorFile());
        Put("MAIN.ZSM", SmoothBytes(std::vector<float>(k.values, 3.5f)));
        const fs::path zsm = OnZelto("MAIN.ZSM");
        // The smooth file is put after the image, so without this step its time is not the older
        // one. Each case thus has one fault: 191 values instead of 192, or the right size with a
        // time an hour too early.
        if (k.older)
            fs::last_write_time(zsm,
                                fs::last_write_time(OnZelto("MAIN.ZIM")) - std::chrono::hours(1));
        // Read after the backdating, so that any later change of the time means a rewrite.
        const fs::file_time_type stale = fs::last_write_time(zsm);
        StartOn(platform::DisplayKind::direct);
        const std::vector<std::uint32_t> plain = Shown();
        // The choice toggles, so it turns blending on only if the setting was off. The previous
        // case has to leave it off, as zelto.ini outlasts the window.
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
        driver.ProcessEvents();
        // The file is there but does not fit, so the pixels stay plain until idle calls have
        // replaced it.
        EXPECT_EQ(Shown(), plain);

        ASSERT_TRUE(driver.RunIdleUntil([&] { return fs::last_write_time(zsm) != stale; }, 1000));
        driver.ProcessEvents();
        EXPECT_NE(Shown(), plain);
        // Turned off for the next case.
        ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
        win.reset();
    }
}

TEST_F(SmoothColorsTest, AMissingSmoothFileIsWrittenInIdleCallsThenShown) {
    const std::vector<std::uint16_t> counts = EscapeCounts();
    Put("MAIN.ZIM", ImageFile(
                        kW, kH, kLimit, [&](unsigned r, unsigned c) { return counts[r * kW + c]; },
                        kH, "MAIN"));
    Put("MAIN.CLR", ColorFile());
    StartOn(platform::DisplayKind::direct);
    const std::vector<std::uint32_t> plain = Shown();
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
    // Checked before the test makes any idle call, so a file found here would have been written by
    // the menu choice itself.
    EXPECT_FALSE(std::filesystem::exists(OnZelto("MAIN.ZSM"))) << "written on the paint path";
    ASSERT_TRUE(
        driver.RunIdleUntil([&] { return std::filesystem::exists(OnZelto("MAIN.ZSM")); }, 1000));
    driver.ProcessEvents();
    EXPECT_FALSE(std::filesystem::exists(OnZelto("MAIN.ZSM$")));

    // Each value as a plain reckoning of the same points gives it.
    const auto bytes = ReadBytes(OnZelto("MAIN.ZSM"));
    // Must stop the test on a wrong size, since the loop below reads all 768 bytes.
    ASSERT_EQ(bytes.size(), 4u * kW * kH);
    std::vector<float> values(kW * kH);
    const long double stepX = 3.0L / kW, stepY = -2.25L / kH;
    long double cy = 1.125L;
    for (unsigned r = 0; r < kH; ++r, cy = cy + stepY) {
        long double cx = -2.0L;
        for (unsigned c = 0; c < kW; ++c, cx = cx + stepX) {
            const std::size_t i = r * kW + c;
            const std::uint32_t bits = platform::GetU32(&bytes[4 * i]);
            std::memcpy(&values[i], &bits, 4);
            // Compared without a tolerance: both sides start from the same points and counts, so
            // even the last bit has to agree.
            EXPECT_EQ(values[i], SmoothValue(cx, cy, counts[i], kLimit, 0)) << r << "," << c;
        }
    }
    const std::vector<std::uint32_t> smooth = Shown();
    EXPECT_EQ(smooth, Expected(&values));
    EXPECT_NE(smooth, plain);
}

TEST_F(SmoothColorsTest, ADeepImageGetsNoSmoothFile) {
    PutMain();
    Put("MAIN.ZXY", {'Z'});  // only its presence matters here
    StartOn(platform::DisplayKind::direct);
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_SMOOTHCOLORS));
    // The idle calls give the window its chance to write the file before its absence means
    // anything.
    driver.RunIdle(50);
    EXPECT_FALSE(std::filesystem::exists(OnZelto("MAIN.ZSM")));
    EXPECT_FALSE(std::filesystem::exists(OnZelto("MAIN.ZSM$")));
}

TEST_F(SmoothColorsTest, OnThePaletteDisplayTheItemIsGreyedAndNothingChanges) {
    PutMain();
    // The file has the right size and is newer than the image, so only the display kind can keep
    // it from being used.
    Put("MAIN.ZSM", SmoothBytes(std::vector<float>(kW * kH, 3.5f)));
    {
        // The setting is written by hand because the greyed item cannot turn it on. The inner
        // block closes the stream, and so flushes it, before the window reads the file.
        std::filesystem::create_directories(tmp.Path() / "config" / "zelto");
        std::ofstream ini(tmp.Path() / "config" / "zelto" / "zelto.ini");
        ini << "[Zelto]\nsmooth=1\n";
    }
    StartOn(platform::DisplayKind::palette);
    EXPECT_FALSE(win->MenuItemEnabled(IDM_SMOOTHCOLORS));
    EXPECT_FALSE(win->MenuItemChecked(IDM_SMOOTHCOLORS));
    const std::vector<std::uint32_t> before = Shown();
    // Calls the handler directly, past the greyed menu, to show that the command itself also
    // changes nothing.
    win->OnCommand(IDM_SMOOTHCOLORS);
    driver.RunIdle(10);
    driver.ProcessEvents();
    EXPECT_EQ(Shown(), before);
    EXPECT_NE(Ini().find("smooth=1"), std::string::npos) << "the saved choice stays";
}

}  // namespace
}  // namespace app_testing
