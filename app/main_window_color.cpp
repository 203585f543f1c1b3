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

}  // namespace

void CMainWindow::SetAnimating(bool on) {
    m_anim.animating = on;
    if (platform::Application* app = platform::Application::Instance())
        app->SetAnimationPacing(on);
}

void CMainWindow::OnEditColors() {
    CColorTable backup(CColorTable::kMaxIterations);
    const platform::ModuleHandle lib = platform::LoadModule("MUSCROLL.DLL");
    if (lib < 32)
        return;
    CColorEditDlg dlg(
        ColorDisplay{m_display.palettedev ? &m_colors.palette : nullptr, this, m_image.MaxCount()});
    backup.CopyFrom(m_colors.colortable);
    const platform::VisibleCursor cursor;
    dlg.SetTable(&m_colors.colortable);
    const int result = dlg.DoModal();
    if (result == platform::kIdOk) {
        if (!m_colors.colortable.IsEqual(backup)) {
            std::string file = m_image.BaseName() + "." + theColorExt;
            std::string title;
            if (RunFileDialog(this, false, FileDialogKind::kColor, file, title) &&
                !WriteColorFile(file, m_colors.colortable))
                Message("Unable to open color file", file);
            // Saved or not, the edits stay live.
            Invalidate(true);
        }
    } else if (result == platform::kIdCancel) {
        if (!m_colors.colortable.IsEqual(backup)) {
            m_colors.colortable.CopyFrom(backup);
            m_colors.colortable.PurgeEmptyRanges();
            m_colors.colortable.GenerateAllRanges();
            m_colors.colortable.BuildLookup();
            if (m_display.palettedev)
                PushToPalette(m_colors.colortable, m_colors.paletteSink);
            // The next paint realises the palette.
            Invalidate(true);
        }
    } else {
        platform::MessageBox(this, "Cannot create color dialog");
    }
    platform::FreeModule(lib);
}

namespace {
// Said where the user asks for animation that a direct-colour display cannot give.
void SayNoPaletteToTurn(platform::Window* owner) {
    platform::MessageBox(owner,
                         "Palette animation cannot run on this display: it shows colors directly, "
                         "without a palette to turn.",
                         "Palette Animation");
}
}  // namespace

void CMainWindow::OnSetupAnimation() {
    AnimationSettings settings{static_cast<std::int16_t>(m_anim.animspeed), m_anim.animdir,
                               m_anim.animating};
    CAnimationDlg dlg(this, &settings, m_display.palettedev);
    const platform::VisibleCursor cursor;
    const platform::ModuleHandle lib = platform::LoadModule("MUSCROLL.DLL");
    if (lib >= 32) {
        // The speed and direction may still be set; the box that starts it stays greyed.
        if (!m_display.palettedev)
            SayNoPaletteToTurn(this);
        const int result = dlg.DoModal();
        if (result == -1) {
            platform::MessageBox(this, "Cannot create animation dialog");
        } else if (result == platform::kIdOk) {
            // No capture and no restore: switched on, the palette turns from what it shows now;
            // switched off, it stays as last turned.
            m_anim.animspeed = static_cast<std::uint16_t>(settings.speed);
            m_anim.animdir = settings.direction;
            SetAnimating(settings.animate != 0);
        }
        platform::FreeModule(lib);
    }
}

void CMainWindow::StartAnimation() {
    if (m_anim.animating)
        return;
    // A direct-colour display has no palette to turn; the computation must not pause for it.
    if (!m_display.palettedev)
        return;
    DrawSelection(platform::Rect{});
    const auto entries = m_colors.colortable.Entries();
    std::copy_n(entries.begin(), kPaletteEntries, m_anim.base.begin());
    m_anim.saved = m_anim.base;
    const int n = std::min<int>(m_colors.npalentries, kPaletteEntries);
    m_colors.palette.GetEntries(0, std::span(m_anim.saved.data(), static_cast<std::size_t>(n)));
    m_anim.captured = true;
    SetAnimating(true);
}

std::array<platform::PaletteEntry, 236> CMainWindow::AnimationRestoreColors() const {
    const auto entries = m_colors.colortable.Entries();
    if (m_anim.captured && std::equal(m_anim.base.begin(), m_anim.base.end(), entries.begin()))
        return m_anim.saved;
    std::array<platform::PaletteEntry, 236> out{};
    std::copy_n(entries.begin(), kPaletteEntries, out.begin());
    return out;
}

void CMainWindow::StopAnimation() {
    if (!m_display.palettedev)
        return;
    if (!m_anim.animating)
        return;
    SetAnimating(false);
    m_colors.palette.Resize(kPaletteEntries);
    m_colors.palette.SetEntries(0, AnimationRestoreColors());
    platform::RealizePalette(m_colors.palette);
}

void CMainWindow::ToggleAnimation() {
    if (m_anim.animating)
        StopAnimation();
    else if (!m_display.palettedev)
        SayNoPaletteToTurn(this);
    else
        StartAnimation();
}

void CMainWindow::ReverseAnimation() {
    m_anim.animdir = static_cast<std::uint16_t>(1 - m_anim.animdir);
}

void CMainWindow::SpeedUpAnimation() {
    if (m_anim.animating && m_anim.animspeed > 2)
        m_anim.animspeed = static_cast<std::uint16_t>(m_anim.animspeed / 2);
}

void CMainWindow::SlowDownAnimation() {
    if (m_anim.animating && m_anim.animspeed < 16384)
        m_anim.animspeed = static_cast<std::uint16_t>(m_anim.animspeed * 2);
}

void CMainWindow::AnimateStep(long count) {
    const std::int32_t speed = static_cast<std::int16_t>(m_anim.animspeed);
    if (speed < 1 || static_cast<std::int32_t>(count) % speed != 0)
        return;
    const int n = std::min<int>(m_colors.npalentries, 256);
    if (n == 0)
        return;
    m_colors.palette.Resize(n);
    std::array<platform::PaletteEntry, 256> e;
    const std::span<platform::PaletteEntry> used(e.data(), static_cast<std::size_t>(n));
    m_colors.palette.GetEntries(0, used);
    if (m_anim.animdir != 0)
        std::rotate(used.begin(), used.begin() + 1, used.end());  // each takes the next one's
    else
        std::rotate(used.begin(), used.end() - 1, used.end());  // each takes the previous one's
    m_colors.palette.Animate(0, used);
}

bool CMainWindow::OnAnimationMouse(platform::MouseEvent event, unsigned, int, int) {
    using platform::MouseEvent;
    if (!m_anim.animating)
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
