/*
 * Runs a window whose coloured band moves, on a palette display, by rotating palette entries. Menu
 * items and accelerator keys meet in OnCommand, while the application's idle calls reach OnIdle,
 * which shifts the palette when animation is on. The settings dialog shares the speed with the
 * window by reference, but its animate choice comes back through SetAnimating. The palette is
 * filled before it is realised and before the idle handler is installed.
 */
#include "examples/platform_demo/demo_window.h"

#include <array>
#include <cmath>
#include <optional>

#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "platform/gui/message_box.h"
#include "platform/gui/module.h"

namespace demo {

using namespace platform;

namespace {

constexpr MenuItemDef kFileItems[] = {
    {"&Dialog...\tF5", kCmdDialog},
    {"", 0},
    {"E&xit\tF10", kCmdExit},
};
constexpr MenuItemDef kPaletteItems[] = {
    {"&Animate\tF9", kCmdAnimate},
    {"&Full Screen\tF12", kCmdFullScreen},
};
constexpr MenuItemDef kHelpItems[] = {
    {"Help &Contents\tF1", kCmdHelp},
    {"Help on &Help", kCmdHelpOnHelp},
};
constexpr MenuPopupDef kMenu[] = {
    {"&File", kFileItems},
    {"&Palette", kPaletteItems},
    {"&Help", kHelpItems},
};
// The key names after the tab in the menu texts are display only; these entries do the binding, so
// change both together. Escape has no menu item.
constexpr AccelDef kAccels[] = {
    {Key::f1, kCmdHelp},  {Key::f5, kCmdDialog},      {Key::f9, kCmdAnimate},
    {Key::f10, kCmdExit}, {Key::f12, kCmdFullScreen}, {Key::escape, kCmdNormal},
};

constexpr ControlDef kDialogControls[] = {
    {kIdStatic, ControlKind::staticLeft, "Speed", 10, 8, 30, 8},
    {kEditSpeed, ControlKind::edit, "", 10, 19, 32, 12, kWsBorder | kWsTabStop | kEsAutoHScroll},
    {kArrows, ControlKind::custom, "", 44, 13, 15, 23, 0x0001, "MicroScroll"},
    {kCheckAnimate, ControlKind::checkBox, "&Animate", 70, 20, 60, 10, kWsTabStop},
    {kIdOk, ControlKind::defPushButton, "OK", 20, 44, 40, 14, kWsTabStop},
    {kIdCancel, ControlKind::pushButton, "Cancel", 80, 44, 40, 14, kWsTabStop},
};
constexpr DialogTemplate kDialog{"Demo Settings", 6, 18, 140, 64, 8, "MS Sans Serif",
                                 kDialogControls};

// A colour wheel over the palette entries, every entry reserved for animation.
void FillWheel(LogicalPalette& p) {
    std::array<PaletteEntry, kFreeEntries> e{};
    for (int i = 0; i < kFreeEntries; ++i) {
        // h runs once round a circle of six units. At h = 0 red, green and blue give 2, 0 and 0,
        // clamped and scaled to 255, 0, 0. At h = 1 red and green both give 1, which is yellow; at
        // h = 2 only green is full.
        double h = 6.0 * i / kFreeEntries;
        auto c = [&](double offset) {
            double v = std::fabs(std::fmod(h + offset, 6.0) - 3.0) - 1.0;
            return static_cast<std::uint8_t>(std::lround(255 * std::clamp(v, 0.0, 1.0)));
        };
        e[i] = PaletteEntry{c(0), c(4), c(2), kPcReserved};
    }
    p.SetEntries(0, e);
}

// The speed field: digits only, stepped by the arrows.
class SettingsDialog : public Dialog {
  public:
    // Speed and animate are bound by reference and written only in OnOK, so Cancel leaves them as
    // they were; the scroll codes are appended at once and stay either way.
    SettingsDialog(Window* owner, int& speed, bool& animate,
                   std::vector<std::pair<bool, int>>& codes)
        : Dialog(kDialog, owner), m_speed(speed), m_animate(animate), m_codes(codes) {}

    bool OnInitDialog() override {
        SubclassEdit(kEditSpeed, EditHooks{
                                     [](char32_t ch) {
                                         if (ch < 0x20 || (ch >= '0' && ch <= '9'))
                                             return true;
                                         MessageBeep();
                                         return false;
                                     },
                                     [this](bool vertical, int code) { Step(vertical, code); },
                                 });
        SetItemInt(kEditSpeed, m_speed, true);
        SendItemMessage(kArrows, 0x0401, ItemHandle(kEditSpeed), 0);
        // 10000 goes into the upper word and 10 into the lower. Step does not consult this range:
        // it applies its own limits, 0 to 32767.
        SendItemMessage(kArrows, 0x0403, 0, (10000L << 16) | 10);
        SendItemMessage(kArrows, 0x0405, static_cast<std::uintptr_t>(m_speed), 0);
        CheckButton(kCheckAnimate, m_animate);
        return true;
    }

    void OnOK() override {
        std::optional<int> v = GetItemInt(kEditSpeed, true);
        // OnIdle divides by the speed, so zero must not get out of here, although the arrows can
        // reach it. Returning without EndDialog keeps the dialog open for another try.
        if (!v || *v < 1) {
            MessageBox(this, "illegal value\n");
            SelectAll(kEditSpeed);
            SetFocus(kEditSpeed);
            return;
        }
        m_speed = *v;
        m_animate = IsChecked(kCheckAnimate);
        EndDialog(kIdOk);
    }

  private:
    void Step(bool vertical, int code) {
        m_codes.emplace_back(vertical, code);
        if (code != 0 && code != 1)
            return;
        int step = vertical ? (code == 0 ? 1 : -1) : (code == 0 ? -1 : 1);
        if (auto v = GetItemInt(kEditSpeed, true); v && *v + step >= 0 && *v + step <= 32767) {
            SetItemInt(kEditSpeed, *v + step, true);
        } else {
            MessageBeep();
        }
        SelectAll(kEditSpeed);
    }

    int& m_speed;
    bool& m_animate;
    std::vector<std::pair<bool, int>>& m_codes;
};

}  // namespace

DemoWindow::DemoWindow(Application& app)
    : FrameWindow("Zelto Platform Demo", kMenu, kAccels), m_app(app) {
    FillWheel(m_palette);
    RealizePalette(m_palette);
    app.SetMainWindow(this);
    app.SetIdleHandler([this](long count) { return OnIdle(count); });
}

void DemoWindow::OnPaint(PaintContext& pc) {
    pc.fb.Fill(pc.update, SysColor(SysColorId::scrollBar));
    RealizePalette(m_palette);
    // The band: system indices 10..245 over and over, so animation moves it without a paint.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(pc.client.Width()));
    int bpp = pc.fb.BytesPerPixel();
    std::vector<std::uint8_t> band(row.size() * 8 * bpp);
    for (int x = 0; x < pc.client.Width(); ++x) {
        int entry = x % kFreeEntries;
        for (int r = 0; r < 8; ++r) {
            std::size_t at = (static_cast<std::size_t>(r) * row.size() + x) * bpp;
            // A single byte is a palette index, so its colour follows later Animate calls. Wider
            // pixels copy blue, green and red as they are now and keep them until the next paint.
            if (bpp == 1) {
                band[at] = static_cast<std::uint8_t>(kFirstFreeIndex + entry);
            } else {
                const PaletteEntry& e = m_palette.Entries()[entry];
                band[at] = e.blue;
                band[at + 1] = e.green;
                band[at + 2] = e.red;
            }
        }
    }
    for (int y = kBandTop; y < kBandTop + kBandHeight; y += 8)
        pc.fb.BlitRows(0, y, pc.client.Width(), 8, band, pc.client.Width(), 8, 0, 0);
    pc.fb.Text(pc.client.Width() / 2, kBandTop + kBandHeight + 30,
               "F9 animates, F5 opens the dialog",
               TextStyle{TextAlign::centerBaseline, SysColor(SysColorId::windowText),
                         SysColor(SysColorId::window), true});
}

// Use this instead of setting m_animating directly, to keep the menu check mark and the idle
// pacing in step with it.
void DemoWindow::SetAnimating(bool on) {
    m_animating = on;
    CheckMenuItem(kCmdAnimate, on);
    m_app.SetAnimationPacing(on);
}

void DemoWindow::OnCommand(int id) {
    switch (id) {
        case kCmdDialog:
            RunDialog();
            break;
        case kCmdExit:
            OnClose();
            break;
        case kCmdAnimate:
            SetAnimating(!m_animating);
            break;
        case kCmdHelp:
        case kCmdHelpOnHelp:
            ShowHelp(this, "ZELTO.HLP",
                     id == kCmdHelp ? HelpCommand::contents : HelpCommand::helpOnHelp);
            m_helpUsed = true;
            break;
        case kCmdFullScreen:
            Show(ShowMode::fullScreen);
            ShowCursor(false);
            break;
        case kCmdNormal:
            // Escape can arrive in any show mode; the test keeps ShowCursor(true) from running
            // without an earlier hide.
            if (CurrentShowMode() == ShowMode::fullScreen) {
                Show(ShowMode::normal);
                ShowCursor(true);
            }
            break;
        default:
            break;
    }
}

void DemoWindow::OnClose() {
    if (m_helpUsed)
        ShowHelp(this, "ZELTO.HLP", HelpCommand::quit);
    Destroy();
}

bool DemoWindow::OnIdle(long count) {
    m_idleCounts.push_back(count);
    // With a speed of 3 the palette moves on counts 0, 3, 6 and so on, so a larger number is
    // slower.
    if (!m_animating || count % m_speed != 0)
        return true;
    std::array<PaletteEntry, kFreeEntries> e{};
    m_palette.GetEntries(0, e);
    PaletteEntry first = e[0];
    // Each entry takes its right neighbour's colour and the saved first one goes to the end, so
    // the band shifts left by one pixel and repeats after kFreeEntries steps. The reserved flag,
    // which Animate needs, travels with the colour.
    for (int i = 0; i + 1 < kFreeEntries; ++i)
        e[i] = e[i + 1];
    e[kFreeEntries - 1] = first;
    m_palette.Animate(0, e);
    ++m_steps;
    return true;
}

void DemoWindow::RunDialog() {
    // The cursor is shown for the dialog, also where it was hidden (full screen).
    const VisibleCursor cursor;
    ModuleHandle lib = LoadModule("MUSCROLL.DLL");
    // Module handles below 32 are load errors. The template has a control of class MicroScroll, so
    // the library stays loaded until the modal loop has ended.
    if (lib >= 32) {
        // A local copy, since an accepted change must go through SetAnimating.
        bool animate = m_animating;
        SettingsDialog dlg(this, m_speed, animate, m_arrowCodes);
        m_dialogResult = dlg.DoModal();
        if (m_dialogResult == -1)
            MessageBox(this, "Cannot create the dialog");
        if (m_dialogResult == kIdOk)
            SetAnimating(animate);
        FreeModule(lib);
    }
}

}  // namespace demo
