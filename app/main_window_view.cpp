// The View menu and Esc: image, data and zoom views, and showing the running computation.
#include <utility>

#include "app/main_window.h"
#include "image/paths.h"
#include "platform/file.h"
#include "platform/gui/application.h"

using platform::Rect;

namespace {
// Leaving the zoom view: the window comes back and so does the cursor.
void LeaveZoom(CMainWindow& w) {
    w.Show(platform::ShowMode::normal);
    platform::ShowCursor(true);
}
}  // namespace

void CMainWindow::OnViewImage() {
    // Kept because m_view is overwritten below, and only a switch out of the zoom view has to
    // restore the window and cursor.
    const std::uint16_t was = m_view;
    if (m_view != VIEW_IMAGE) {
        m_view = VIEW_IMAGE;
        Invalidate(false);
    }
    if (ComputationShown()) {
        // OnViewCompute loaded the job's colours; the displayed image's are put back before the
        // repaint.
        LoadColorFile(m_image.ColorPath(), m_image.MaxCount());
        m_comp.SetBackground(true);
        Invalidate(false);
    }
    if (was == VIEW_ZOOM)
        LeaveZoom(*this);
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::OnViewData() {
    const std::uint16_t was = m_view;
    if (m_view != VIEW_DATA) {
        // Dropped while m_view is still VIEW_IMAGE: DrawSelection inverts the outline away only in
        // that view and otherwise just forgets the rectangle.
        DrawSelection(Rect{});
        m_view = VIEW_DATA;
        Invalidate(true);
    }
    if (was == VIEW_ZOOM)
        LeaveZoom(*this);
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::OnViewCompute() {
    const std::uint16_t was = m_view;
    // Needs an active job, and either another view open or the job in the background; otherwise
    // the selection and colours stay untouched.
    if (m_job.active && (m_view != VIEW_IMAGE || m_job.background == 1)) {
        DrawSelection(Rect{});
        LoadColorFile(m_jobimage.ColorPath(), m_jobimage.Limit());
        m_comp.SetBackground(false);
        m_view = VIEW_IMAGE;
        RecomputeScrollRanges();
        Invalidate(false);
    }
    if (was == VIEW_ZOOM)
        LeaveZoom(*this);
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::OnZoom() {
    if (m_view == VIEW_ZOOM)
        return;
    m_view = VIEW_ZOOM;
    Show(platform::ShowMode::fullScreen);
    UpdateMenus();
    platform::ShowCursor(false);
}

void CMainWindow::OnEscapeKey() {
    if (m_view == VIEW_ZOOM) {
        m_view = VIEW_IMAGE;
        UpdateMenus();
        LeaveZoom(*this);
    }
    // OnComputeSelect toggles: with a rectangle present it passes on an empty one, so Esc removes
    // the selection.
    if (!m_sel.select.IsNull())
        OnComputeSelect();
}

void CMainWindow::OnOpenFinished() {
    if (m_finished.empty())
        return;
    // Emptied before the image is opened, so a repeated call returns at the check above.
    const std::string path = std::exchange(m_finished, {});
    SetStatusText({});
    if (m_view != VIEW_IMAGE)
        OnViewImage();
    DrawSelection(platform::Rect{});
    OpenDisplayedImage(path);
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::OnBack() {
    StepTo(m_history.Back());
}

void CMainWindow::OnForward() {
    StepTo(m_history.Forward());
}

void CMainWindow::StepTo(const std::optional<std::string>& path) {
    if (!path)
        return;
    m_history.Save();
    if (m_view != VIEW_IMAGE)
        OnViewImage();
    // While this is set NoteShown returns early, so a step along the history is not entered as a
    // fresh visit.
    m_stepping = true;
    OpenImageFile(*path);
    m_stepping = false;
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::NoteShown() {
    if (m_stepping || m_resumePending || !m_image.IsOpen())
        return;
    m_history.Visit(m_image.Path());
    m_history.Save();
    UpdateMenus();
}

void CMainWindow::ReopenLastShown() {
    const std::optional<std::string> last = m_history.Current();
    if (last && m_image.IsOpen() && !EqualsIgnoringCase(*last, m_image.Path()) &&
        platform::File::Exists(*last)) {
        m_stepping = true;
        OpenDisplayedImage(*last);
        m_stepping = false;
    }
    // Runs with m_stepping cleared, so the image displayed by now is recorded, also when the last
    // one no longer exists.
    NoteShown();
}
