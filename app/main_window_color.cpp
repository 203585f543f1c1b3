// The Color menu and palette animation.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <thread>

#include "app/main_window.h"
#include "compute/coordinates.h"
#include "editors/animation_dlg.h"
#include "editors/color_edit_dlg.h"
#include "image/paths.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "platform/gui/module.h"

namespace {

// Runs the Color menu: editing the color table, smooth coloring with its file of values, and
// turning the palette as an animation. Palette devices and direct-colour displays part ways here:
// animation needs a palette to turn, while smooth colors apply only without one. SmoothIdle writes
// the smooth file in slices and compares the shown image with the one being written on each call.
// Animation state sits in m_anim: StartAnimation captures the colors, AnimateStep rotates the
// palette, and StopAnimation puts back either the capture or the color table.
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
    // Taken before the dialog gets the live table, since the dialog edits that table in place.
    backup.CopyFrom(m_colors.colortable);
    const platform::VisibleCursor cursor;
    dlg.SetTable(&m_colors.colortable);
    const int result = dlg.DoModal();
    if (result == platform::kIdOk) {
        if (!m_colors.colortable.IsEqual(backup)) {
            std::string file = m_image.BaseName() + "." + theColorExt;
            std::string title;
            if (RunFileDialog(this, m_images, false, FileDialogKind::kColor, file, title) &&
                !WriteColorFile(file, m_colors.colortable))
                Message("Unable to open color file", file);
            // Saved or not, the edits stay live.
            Invalidate(true);
        }
    } else if (result == platform::kIdCancel) {
        if (!m_colors.colortable.IsEqual(backup)) {
            // Cancel undoes edits already made in the live table. After the copy the ranges and
            // the lookup are built again, so that they follow the restored colors.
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

void CMainWindow::OnSmoothColors() {
    if (m_display.palettedev)
        return;
    m_smooth = !m_smooth;
    m_smoothTried.clear();  // turned on again: a file gone meanwhile is written anew
    if (!WriteSmoothSetting(m_smooth))
        Message("Unable to save settings", "zelto.ini");
    UpdateMenus();
    Invalidate(false);
}

// Replaces the extension only if the last separator is a dot: C:\IMG\MAIN.ZIM keeps C:\IMG\MAIN
// before the new extension, while C:\PIC.A\MAIN stops at the backslash and keeps its whole text.
std::string CMainWindow::SmoothPathOf(const std::string& imagePath) {
    const std::size_t dot = imagePath.find_last_of(".\\:");
    return (dot != std::string::npos && imagePath[dot] == '.' ? imagePath.substr(0, dot)
                                                              : imagePath) +
           "." + kSmoothExt;
}

// Tells by size and time whether the smooth file belongs to the image as it is now. The stamp is
// the image's modification time and is filled even when the answer is no, so that SmoothIdle can
// remember which state it tried; it stays empty if that time cannot be read.
bool CMainWindow::SmoothFileFits(const CImageFile& img, std::string* stamp) {
    namespace fs = std::filesystem;
    const auto imageHost = platform::HostPathOf(img.Path());
    const auto smoothHost = platform::HostPathOf(SmoothPathOf(img.Path()));
    if (stamp)
        stamp->clear();
    if (!imageHost || !smoothHost)
        return false;
    std::error_code ec;
    const fs::file_time_type imageTime = fs::last_write_time(*imageHost, ec);
    if (ec)
        return false;
    if (stamp)
        *stamp = std::to_string(imageTime.time_since_epoch().count());
    // Four bytes for each pixel: 640 by 480 needs 1228800 bytes. The wide first factor has the
    // product worked out in uintmax_t.
    const std::uintmax_t size = fs::file_size(*smoothHost, ec);
    if (ec || size != std::uintmax_t{4} * img.Width() * img.Height())
        return false;
    const fs::file_time_type smoothTime = fs::last_write_time(*smoothHost, ec);
    return !ec && smoothTime >= imageTime;
}

// Returns true after it has stepped, dropped or tried to begin a file, and false when there is
// nothing to do. The call that finds the file missing or out of date begins the writer; later
// calls step it until it is done.
bool CMainWindow::SmoothIdle() {
    const bool wanted = m_smooth && !m_display.palettedev && m_image.IsOpen();
    if (m_smoothWriter.Active()) {
        // Another image shown meanwhile (or the item turned off): this one's file is dropped.
        if (!wanted || m_smoothImage.Path() != m_image.Path()) {
            m_smoothWriter.Abandon();
            m_smoothImage.Close();
            return true;
        }
        // About 65536 pixels a call: at width 640 that is 102 rows. The inner max avoids dividing
        // by zero, and the outer one keeps at least one row when the width exceeds 65536.
        const unsigned rows = std::max(1u, 65536u / std::max(1u, m_smoothImage.Width()));
        int error = m_smoothWriter.Step(rows, std::max(1u, std::thread::hardware_concurrency()));
        if (error == 0 && m_smoothWriter.Done()) {
            error = m_smoothWriter.Finish();
            m_smoothImage.Close();
            if (error == 0)
                Invalidate(false);
        }
        if (error != 0) {
            m_smoothImage.Close();
            Message(std::string("Unable to write smooth values: ") + std::strerror(error),
                    SmoothPathOf(m_image.Path()));
        }
        return true;
    }
    if (!wanted)
        return false;
    std::string stamp;
    // SmoothFileFits must run first, because it fills the stamp that the second test compares.
    if (SmoothFileFits(m_image, &stamp) || m_smoothTried == m_image.Path() + "@" + stamp)
        return false;
    // Noted before the attempt, so a failure is not repeated on each idle call; a new file time or
    // OnSmoothColors allows another try.
    m_smoothTried = m_image.Path() + "@" + stamp;
    const std::string smoothPath = SmoothPathOf(m_image.Path());
    // A deep image's points are not its header's 80-bit bounds: it has no smooth values, as
    // zelto-render writes none for it.
    const std::string corners =
        smoothPath.substr(0, smoothPath.size() - kSmoothExt.size()) + theCoordinatesExt;
    if (platform::File::Exists(corners))
        return false;
    m_smoothImage.SetPath(m_image.Path());
    if (!m_smoothImage.OpenForRead() || m_smoothImage.Width() == 0 || m_smoothImage.Height() == 0) {
        m_smoothImage.Close();
        return false;
    }
    // The points as the image's own bounds give them, reached as its computation reached them.
    ComputeJob job;
    job.header = m_smoothImage.Header();
    job.width = static_cast<std::uint16_t>(m_smoothImage.Width());
    job.height = static_cast<std::uint16_t>(m_smoothImage.Height());
    job.minX = std::strtold(m_smoothImage.MinXText().c_str(), nullptr);
    job.minY = std::strtold(m_smoothImage.MinYText().c_str(), nullptr);
    job.maxX = std::strtold(m_smoothImage.MaxXText().c_str(), nullptr);
    job.maxY = std::strtold(m_smoothImage.MaxYText().c_str(), nullptr);
    SetStartValues(job);
    if (const int error = m_smoothWriter.Begin(job, m_smoothImage, smoothPath); error != 0) {
        m_smoothImage.Close();
        Message(std::string("Unable to write smooth values: ") + std::strerror(error), smoothPath);
    }
    return true;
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
    // The table's colors stand in for entries the palette lacks, and the first n are then
    // overwritten with what the palette holds. With 20 entries in use, 20 come from the palette
    // and the rest from the table.
    m_anim.saved = m_anim.base;
    const int n = std::min<int>(m_colors.npalentries, kPaletteEntries);
    m_colors.palette.GetEntries(0, std::span(m_anim.saved.data(), static_cast<std::size_t>(n)));
    m_anim.captured = true;
    SetAnimating(true);
}

// The captured colors are right only while the table still holds the entries it had at the
// capture. After an edit or another color file the base no longer matches, and the table's own
// entries are used instead.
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
    // AnimateStep may have sized the palette to as many as 256 entries, so the size is set before
    // the restored colors go in.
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

// animspeed is the number of counts between turns, so halving it goes faster: 8 becomes 4, then 2,
// where it stays.
void CMainWindow::SpeedUpAnimation() {
    if (m_anim.animating && m_anim.animspeed > 2)
        m_anim.animspeed = static_cast<std::uint16_t>(m_anim.animspeed / 2);
}

// Below 16384 a doubled value is at most 32766, which still fits the signed 16 bits AnimateStep
// reads it as.
void CMainWindow::SlowDownAnimation() {
    if (m_anim.animating && m_anim.animspeed < 16384)
        m_anim.animspeed = static_cast<std::uint16_t>(m_anim.animspeed * 2);
}

// Turns the palette by one entry on counts divisible by the speed: at speed 4, on 0, 4 and 8. A
// speed under 1 returns before the remainder is taken, which would otherwise divide by zero.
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
    // Entries A B C D become B C D A in this direction and D A B C in the other.
    if (m_anim.animdir != 0)
        std::rotate(used.begin(), used.begin() + 1, used.end());  // each takes the next one's
    else
        std::rotate(used.begin(), used.end() - 1, used.end());  // each takes the previous one's
    m_colors.palette.Animate(0, used);
}

// Returns true when the event is used up. Only releases act, so a click counts once. In the image
// view left slows, right speeds up and middle stops, while in the zoom view the release of any of
// the three stops.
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
