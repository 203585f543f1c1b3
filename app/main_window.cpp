/*
 * Builds the main window, routes its commands, shares out its idle time and closes it. The
 * constructor ends in OnCreate, which checks the display and sets m_display.created only when
 * everything is ready; start-up gives up without it. From then on OnIdle drives the work in small
 * steps, one kind per call, and hands the results of the computation to TakeUp. UpdateMenus
 * derives the menu's state anew from the view, the image, the job and the history, so it has to
 * run after these change.
 */
#include "app/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "image/paths.h"
#include "platform/dos_path.h"
#include "platform/gui/application.h"
#include "platform/gui/display.h"
#include "platform/gui/help.h"
#include "platform/gui/message_box.h"
#include "resources/commands.h"
#include "resources/menu.h"
#include "workflow/program_settings.h"

namespace {
// An idle call advances the computation for about this long, so input and painting stay live.
constexpr auto kIdleBudget = std::chrono::milliseconds(4);
}  // namespace

// The colour code counts entries in std::size_t, the platform's palette in int; this adapter
// converts between them.
void PaletteAdapter::Resize(std::size_t entries) {
    m_palette.Resize(static_cast<int>(entries));
}

void PaletteAdapter::SetEntries(std::size_t first, std::span<const PaletteEntry> entries) {
    m_palette.SetEntries(static_cast<int>(first), entries);
}

CMainWindow::CMainWindow(const ProgramSettings& settings)
    : FrameWindow("Zelto", MainMenu(), MainAccelTable()),
      m_images(settings.images),
      m_smooth(settings.smooth),
      m_ahead(settings.compute.threads),
      m_job(m_comp.Job()),
      m_jobimage(m_comp.Image()) {
    m_comp.SetComputeAhead(&m_ahead);
    m_comp.SetCheckpointInterval(settings.compute.checkpointSeconds);
    OnCreate();
}

CMainWindow::~CMainWindow() = default;

int CMainWindow::Message(std::string_view text, std::string_view caption) {
    return platform::MessageBox(this, text, caption);
}

void CMainWindow::ShowImageTitle() {
    if (!m_image.IsOpen()) {
        SetTitle("Zelto");
        return;
    }
    // A deep image says so: its header's corners are only their 80-bit rounding.
    SetTitle(m_image.BaseName() + (DisplayedCorners() ? " (deep)" : ""));
}

// A result means that the image is deep. The title and the data view both decide by it, and the
// file is read at each call.
std::optional<FullCoordinates> CMainWindow::DisplayedCorners() const {
    if (!m_image.IsOpen())
        return std::nullopt;
    return ReadCoordinatesOf(m_image.Path(), m_image.Header());
}

void CMainWindow::OnCreate() {
    const platform::DeviceCaps caps = platform::GetDeviceCaps();
    // Failures are collected instead of returning at the first, so that each check can give its
    // message.
    bool failed = false;
    if (caps.driverVersion < 0x300) {
        Message("Win 3.0 or later video driver required", "Exiting");
        failed = true;
    }
    if (caps.rasterPalette && caps.sizePalette == 16) {
        Message("16 color driver not supported", "Exiting");
        failed = true;
    }
    m_display.nopalette = !caps.rasterPalette;
    m_display.palettedev = caps.sizePalette == 256;
    // Just one of the two must hold: direct colour, or a palette of 256 entries. Both are false
    // for a palette of another size, and both true for a display without a palette that still
    // reports 256.
    if (m_display.nopalette == m_display.palettedev) {
        Message("Unknown display driver type", "Exiting");
        failed = true;
    }
    if (failed)
        return;

    const platform::TextMetrics tm = platform::Framebuffer::FontMetrics();
    m_scroll.cxchar = tm.aveCharWidth;
    // Integer arithmetic: with an average width of 7, capitals count as 3 * 7 / 2 = 10 in a
    // variable-pitch font and 7 in a fixed one.
    m_scroll.cxcaps = (tm.variablePitch ? 3 : 2) * m_scroll.cxchar / 2;
    m_scroll.cychar = tm.height + tm.externalLeading;
    m_scroll.xpos = m_scroll.ypos = 0;

    m_colors.colortable.SetLayout(m_display.palettedev ? LookupLayout::kPaletteIndex
                                                       : LookupLayout::kDirectColor);
    try {
        m_colbuff.assign(8 * CImageFile::kMaxWidth, 0);
        m_lnbuff.assign(8 * CImageFile::kMaxWidth, 0);
        m_lcolbuff.assign(8 * CImageFile::kMaxWidth, 0);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(this,
                             "Expression m_cbuff && m_colbuff && m_lnbuff && m_lcolbuff, File "
                             "zelto, Line 109\n",
                             "ASSERTION FAILED", platform::MbButtons::ok, true);
        std::abort();
    }
    m_desc = {};
    m_view = VIEW_IMAGE;
    UpdateMenus();
    // Set last, so that a return above leaves the window marked as not usable.
    m_display.created = true;
}

void CMainWindow::UpdateMenus() {
    // o: an image is open; a: a computation is active; s: it is active in the foreground. With an
    // image shown and a job in the background, o and a hold but s does not: the data view and the
    // compute view can be chosen, and the image view is checked. The same job in the foreground
    // disables the data view and checks the compute view instead.
    const bool o = m_image.IsOpen();
    const bool a = m_job.active;
    const bool s = a && !m_job.background;
    EnableMenuItem(IDM_OPENCOLOR, m_view != VIEW_DATA);
    EnableMenuItem(IDM_VIEWDATA, o && !s);
    CheckMenuItem(IDM_VIEWDATA, m_view == VIEW_DATA);
    EnableMenuItem(IDM_VIEWIMAGE, true);
    CheckMenuItem(IDM_VIEWIMAGE, m_view == VIEW_IMAGE && o && !s);
    EnableMenuItem(IDM_VIEWCOMPUTE, m_view != VIEW_ZOOM && o && a && m_job.background == 1);
    CheckMenuItem(IDM_VIEWCOMPUTE, m_view == VIEW_IMAGE && o && s);
    EnableMenuItem(IDM_ZOOM, o && (m_view != VIEW_IMAGE || !s));
    CheckMenuItem(IDM_ZOOM, m_view == VIEW_ZOOM && o);
    EnableMenuItem(IDM_EDITCOLORS, o && ((m_view == VIEW_IMAGE && !s) || m_view == VIEW_ZOOM));
    EnableMenuItem(IDM_COMPUTESELECT, m_view == VIEW_IMAGE && o && !s);
    EnableMenuItem(IDM_OPENFINISHED, !m_finished.empty());
    // A 256-colour palette holds no colours between two counts' to blend with.
    EnableMenuItem(IDM_SMOOTHCOLORS, !m_display.palettedev);
    CheckMenuItem(IDM_SMOOTHCOLORS, m_smooth && !m_display.palettedev);
    EnableMenuItem(IDM_BACK, m_history.CanGoBack());
    EnableMenuItem(IDM_FORWARD, m_history.CanGoForward());
}

void CMainWindow::OnCommand(int id) {
    // Every menu command and accelerator, to the handler that carries it out; others are ignored.
    static constexpr struct {
        int id;
        void (CMainWindow::*handler)();
    } kCommands[] = {
        {IDM_ABOUT, &CMainWindow::OnAbout},
        {IDM_OPENIMAGE, &CMainWindow::OnOpenImage},
        {IDM_EXIT, &CMainWindow::OnExit},
        {IDM_VIEWIMAGE, &CMainWindow::OnViewImage},
        {IDM_VIEWDATA, &CMainWindow::OnViewData},
        {IDM_STARTANIM, &CMainWindow::StartAnimation},
        {IDM_STOPANIM, &CMainWindow::StopAnimation},
        {IDM_SPEEDUP, &CMainWindow::SpeedUpAnimation},
        {IDM_SLOWDOWN, &CMainWindow::SlowDownAnimation},
        {IDM_TOGGLEANIM, &CMainWindow::ToggleAnimation},
        {IDM_ENTER, &CMainWindow::OnEnterKey},
        {IDM_VIEWCOMPUTE, &CMainWindow::OnViewCompute},
        {IDM_OPENCOLOR, &CMainWindow::OnOpenColor},
        {IDM_COMPUTESELECT, &CMainWindow::OnComputeSelect},
        {IDM_EDITCOLORS, &CMainWindow::OnEditColors},
        {IDM_SMOOTHCOLORS, &CMainWindow::OnSmoothColors},
        {IDM_SETUPANIM, &CMainWindow::OnSetupAnimation},
        {IDM_SETIMAGEPATH, &CMainWindow::OnSetImagePath},
        {IDM_ESCAPE, &CMainWindow::OnEscapeKey},
        {IDM_ZOOM, &CMainWindow::OnZoom},
        {IDM_REVERSEANIM, &CMainWindow::ReverseAnimation},
        {IDM_REDO, &CMainWindow::OnRedo},
        {IDM_WRITEBMP, &CMainWindow::OnWriteBmp},
        {IDM_WRITEPNG, &CMainWindow::OnWritePng},
        {IDM_WRITEDESC, &CMainWindow::OnWriteDesc},
        {IDM_COMPUTEDESC, &CMainWindow::OnComputeDescription},
        {IDM_SAVECOLORAS, &CMainWindow::OnSaveColorAs},
        {IDM_DSCTOCLR, &CMainWindow::OnDscToClr},
        {IDM_HELPCONTENTS, &CMainWindow::OnHelpContents},
        {IDM_HELPONHELP, &CMainWindow::OnHelpOnHelp},
        {IDM_CANCELCOMPUTE, &CMainWindow::CancelComputation},
        {IDM_NEARESTMINIBROT, &CMainWindow::OnNearestMinibrot},
        {IDM_OPENFINISHED, &CMainWindow::OnOpenFinished},
        {IDM_EXPORTAS, &CMainWindow::OnExportAs},
        {IDM_BACK, &CMainWindow::OnBack},
        {IDM_ADDBOOKMARK, &CMainWindow::OnAddBookmark},
        {IDM_BOOKMARKS, &CMainWindow::OnBookmarks},
        {IDM_FORWARD, &CMainWindow::OnForward},
    };
    for (const auto& c : kCommands) {
        if (c.id == id) {
            (this->*c.handler)();
            return;
        }
    }
}

// May return with the window still open, so a caller cannot take it as closed. The order counts:
// the computation ends first, since it can still veto the closing, the place is read while the
// window exists, and Destroy comes last.
void CMainWindow::OnClose() {
    if (m_job.active) {
        EndComputation();
        // Without its context the computation would be lost: it goes on, and the window stays
        // until it can be saved (the message has said why).
        if (m_lastEnd.kind == EndReport::Kind::Stopped && !m_lastEnd.contextWritten &&
            m_comp.Continue()) {
            UpdateMenus();
            return;
        }
    }
    // A hidden, maximised or minimised window is not recorded, so the file keeps the last normal
    // place.
    if (IsVisible() && CurrentShowMode() == platform::ShowMode::normal) {
        const platform::Rect w = WindowRect();
        // The corner is the frame's but the size is the client area's, because the next start
        // passes them to MoveTo and FitClientSize.
        const platform::Rect c = BareClientRect();
        WriteWindowPlace(WindowPlaceFile(), {w.left, w.top, c.Width(), c.Height()});
    }
    m_image.Close();
    if (m_helpused)
        platform::ShowHelp(this, "ZELTO.HLP", platform::HelpCommand::quit);
    m_colbuff = {};
    m_lnbuff = {};
    m_lcolbuff = {};
    Destroy();
}

// Returns true to be called again and false when the loop may sleep. The branches stand in order
// of priority and each returns after its own step, so an animation holds back those below it and
// the preview waits for the computation.
bool CMainWindow::OnIdle(long count) {
    if (m_anim.animating) {
        AnimateStep(count);
        return true;
    }
    if (m_job.active) {
        TakeUp(m_comp.Advance(kIdleBudget));
        return true;
    }
    // Pixels computed outside the idle steps (a job stepped to its end by hand) left a report.
    if (const StepReport left = m_comp.TakeReport(); !left.Empty()) {
        TakeUp(left);
        return true;
    }
    // Start-up work, done here once. Resuming needs an open image, so the default one is opened
    // first; m_defaultTried keeps a failed opening from being repeated at each idle call.
    if (m_resumePending && m_display.created) {
        if (!m_image.IsOpen() && !m_defaultTried) {
            m_defaultTried = true;
            // Exports go to the current directory: at first the image directory, never the
            // directory the program was started from.
            platform::SetCurrentDirectory(m_images.PathOf("", ""));
            OpenDefaultImage();
        }
        if (m_image.IsOpen()) {
            ResumeFromContext();
            UpdateMenus();
            m_resumePending = false;
            // A file named on the command line is what the user asked to see.
            if (m_startFile.empty())
                ReopenLastShown();
            OpenStartFile();
            return true;
        }
    }
    // While the mouse still drags, the preview stays marked as dirty and is brought up to date
    // only after the drag.
    if (m_sel.previewDirty && m_sel.drag == SelectionState::Drag::none) {
        UpdatePreview();
        return true;
    }
    // MAIN would not open: the file of the command line is used all the same.
    if (m_defaultTried && !m_startFile.empty()) {
        OpenStartFile();
        return true;
    }
    if (SmoothIdle())
        return true;
    // Nothing to do until the next input: the loop may sleep.
    return false;
}

// Loads through the global function of the same name, which the member hides, hence the leading
// "::". The palette sink is passed only on a palette display. On failure the user gets a message
// and npalentries keeps its value; after a memory error the window is closed too, so a caller that
// gets false should not count on it being open.
bool CMainWindow::LoadColorFile(const std::string& path, unsigned count) {
    ColorLoadResult r = ::LoadColorFile(m_colors.colortable, path, count,
                                        m_display.palettedev ? &m_colors.paletteSink : nullptr);
    if (r) {
        m_colors.npalentries = m_colors.colortable.NEntries();
        return true;
    }
    UserMessage msg = MessageFor(r);
    Message(msg.text, msg.caption);
    if (r.status == ColorLoadResult::Status::kMemoryError)
        OnClose();
    return false;
}

// The choice is made at each call: the job's image while the computation is shown, else the opened
// one. Ask again after a change of view instead of keeping the reference.
CImageFile& CMainWindow::ShownImage() {
    return ComputationShown() ? m_comp.ImageToRead() : m_image;
}
