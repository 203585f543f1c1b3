// The Color menu and palette animation.
#include <algorithm>
#include <span>

#include "app/main_window.h"
#include "editors/animation_dlg.h"
#include "editors/color_edit_dlg.h"
#include "image/paths.h"
#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "platform/gui/module.h"

namespace {

constexpr int kPaletteEntries = CColorTable::kPaletteEntries;

// Shows the cursor for a dialog, also where it was hidden (the zoom view); true when it has to be
// hidden again afterwards.
bool ShowCursorForDialog() {
    const bool hideAfter = platform::ShowCursor(true) <= 0;
    if (!hideAfter)
        platform::ShowCursor(false);
    return hideAfter;
}

}  // namespace

void CMainWindow::SetAnimating(bool on) {
    m_animating = on ? 1 : 0;
    if (platform::Application* app = platform::Application::Instance())
        app->SetAnimationPacing(on);
}

void CMainWindow::OnEditColors() {
    CColorTable backup(CColorTable::kMaxIterations);
    const platform::ModuleHandle lib = platform::LoadModule("MUSCROLL.DLL");
    if (lib < 32)
        return;
    CColorEditDlg dlg(ColorDisplay{m_palettedev ? &m_palette : nullptr, this, m_image.MaxCount()});
    backup.CopyFrom(m_colortable);
    const bool hideCursor = ShowCursorForDialog();
    dlg.SetTable(&m_colortable);
    const int result = dlg.DoModal();
    if (result == platform::kIdOk) {
        if (!m_colortable.IsEqual(backup)) {
            std::string file = m_image.BaseName() + "." + theColorExt;
            std::string title;
            if (RunFileDialog(this, false, 0, file, title) && !WriteColorFile(file, m_colortable))
                Message("Unable to open color file", file);
            // Saved or not, the edits stay live.
            Invalidate(true);
        }
    } else if (result == platform::kIdCancel) {
        if (!m_colortable.IsEqual(backup)) {
            m_colortable.CopyFrom(backup);
            m_colortable.PurgeEmptyRanges();
            m_colortable.GenerateAllRanges();
            m_colortable.BuildLookup();
            if (m_palettedev)
                PushToPalette(m_colortable, m_paletteSink);
            // The next paint realises the palette.
            Invalidate(true);
        }
    } else {
        platform::MessageBox(this, "Cannot create color dialog");
    }
    if (hideCursor)
        platform::ShowCursor(false);
    platform::FreeModule(lib);
}

void CMainWindow::OnSetupAnimation() {
    AnimationSettings settings{static_cast<std::int16_t>(m_animspeed), m_animdir, m_animating};
    CAnimationDlg dlg(this, &settings, m_palettedev != 0);
    const bool hideCursor = ShowCursorForDialog();
    const platform::ModuleHandle lib = platform::LoadModule("MUSCROLL.DLL");
    if (lib >= 32) {
        const int result = dlg.DoModal();
        if (result == -1) {
            platform::MessageBox(this, "Cannot create animation dialog");
        } else if (result == platform::kIdOk) {
            // No capture and no restore: switched on, the palette turns from what it shows now;
            // switched off, it stays as last turned.
            m_animspeed = static_cast<std::uint16_t>(settings.speed);
            m_animdir = settings.direction;
            SetAnimating(settings.animate != 0);
        }
        platform::FreeModule(lib);
    }
    if (hideCursor)
        platform::ShowCursor(false);
}

void CMainWindow::StartAnimation() {
    if (m_animating)
        return;
    // A direct-colour display has no palette to turn; the computation must not pause for it.
    if (!m_palettedev)
        return;
    DrawSelection(platform::Rect{});
    const auto entries = m_colortable.Entries();
    for (int e = 0; e < kPaletteEntries; ++e) {
        m_animbase[e] = entries[e];
        m_animsaved[e] = {entries[e].red, entries[e].green, entries[e].blue, entries[e].flags};
    }
    const int n = std::min<int>(m_npalentries, kPaletteEntries);
    m_palette.GetEntries(0, std::span(m_animsaved.data(), static_cast<std::size_t>(n)));
    m_animcaptured = true;
    SetAnimating(true);
}

std::array<platform::PaletteEntry, 236> CMainWindow::AnimationRestoreColors() const {
    const auto entries = m_colortable.Entries();
    if (m_animcaptured && std::equal(m_animbase.begin(), m_animbase.end(), entries.begin()))
        return m_animsaved;
    std::array<platform::PaletteEntry, 236> out{};
    for (int e = 0; e < kPaletteEntries; ++e)
        out[e] = {entries[e].red, entries[e].green, entries[e].blue, entries[e].flags};
    return out;
}

void CMainWindow::StopAnimation() {
    if (!m_palettedev)
        return;
    if (!m_animating)
        return;
    SetAnimating(false);
    m_palette.Resize(kPaletteEntries);
    m_palette.SetEntries(0, AnimationRestoreColors());
    platform::RealizePalette(m_palette);
}

void CMainWindow::ToggleAnimation() {
    if (m_animating)
        StopAnimation();
    else
        StartAnimation();
}

void CMainWindow::ReverseAnimation() {
    m_animdir = static_cast<std::uint16_t>(1 - m_animdir);
}

void CMainWindow::SpeedUpAnimation() {
    if (m_animating && m_animspeed > 2)
        m_animspeed = static_cast<std::uint16_t>(m_animspeed / 2);
}

void CMainWindow::SlowDownAnimation() {
    if (m_animating && m_animspeed < 16384)
        m_animspeed = static_cast<std::uint16_t>(m_animspeed * 2);
}

void CMainWindow::AnimateStep(long count) {
    const std::int32_t speed = static_cast<std::int16_t>(m_animspeed);
    if (speed < 1 || static_cast<std::int32_t>(count) % speed != 0)
        return;
    const int n = std::min<int>(m_npalentries, 256);
    if (n == 0)
        return;
    m_palette.Resize(n);
    std::array<platform::PaletteEntry, 256> e;
    const std::span<platform::PaletteEntry> used(e.data(), static_cast<std::size_t>(n));
    m_palette.GetEntries(0, used);
    if (m_animdir != 0)
        std::rotate(used.begin(), used.begin() + 1, used.end());  // each takes the next one's
    else
        std::rotate(used.begin(), used.end() - 1, used.end());  // each takes the previous one's
    m_palette.Animate(0, used);
}

bool CMainWindow::OnAnimationMouse(platform::MouseEvent event, unsigned, int, int) {
    using platform::MouseEvent;
    if (!m_animating)
        return false;
    const bool release = event == MouseEvent::leftUp || event == MouseEvent::middleUp ||
                         event == MouseEvent::rightUp;
    if (!release)
        return false;
    if (m_view == VIEW_IMAGE) {
        if (event == MouseEvent::leftUp)
            SlowDownAnimation();
        else if (event == MouseEvent::rightUp)
            SpeedUpAnimation();
        else
            StopAnimation();
        return true;
    }
    if (m_view == VIEW_ZOOM) {
        StopAnimation();
        return true;
    }
    return false;
}
