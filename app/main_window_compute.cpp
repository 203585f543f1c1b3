// The computation seen from the window: the default image, resuming at start-up, the end of a
// computation, cancelling, and the Compute menu.
#include <cstdio>

#include "app/main_window.h"
#include "image/paths.h"
#include "platform/gui/message_box.h"

using platform::Rect;

void CMainWindow::OpenDefaultImage() {
    DrawSelection(Rect{});
    const std::string path = MakePath(theImageDrive, theImageDir, theMainName, theImageExt);
    try {
        m_image.Close();
        m_painted = 0;
        m_image.SetPath(path);
        if (m_image.OpenForRead()) {
            if (m_job.active)
                m_job.background = 1;
            if (LoadColorFile(m_image.ColorPath(), m_image.MaxCount()))
                Invalidate(false);
            else
                Message("Cannot open MAIN.CLR", "Error");
            SetTitle(m_image.BaseName());
            RecomputeScrollRanges();
        } else {
            Message("Cannot open MAIN.ZIM", "Error");
        }
    } catch (const platform::FileException& e) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "Opening %s returned a 0x%lx.", path.substr(0, 300).c_str(),
                      static_cast<unsigned long>(static_cast<std::uint32_t>(e.OsError())));
        Message(buf, "File Open Error");
    } catch (const std::bad_alloc&) {
        Message("Memory error", "Out of Memory");
        OnClose();
    }
}

int CMainWindow::ResumeFromContext() {
    using Status = CComputation::ResumeResult::Status;
    const CComputation::ResumeResult r = m_comp.Resume(m_image.Drive(), m_image.Directory());
    switch (r.status) {
        case Status::NoContext:
            return 0;
        case Status::CannotOpen:
            UpdateMenus();
            return 0;
        case Status::Invalid:
            // Damaged, or naming a file outside this directory: left as it is.
            Message("Cannot resume context", r.contextPath);
            UpdateMenus();
            DrawMenuBar();
            return 0;
        case Status::ImageMissing:
            Message("Cannot find image for context", r.imagePath);
            UpdateMenus();
            DrawMenuBar();
            return 0;
        case Status::Resumed:
            break;
    }
    PrefillFromJob(m_setup, m_job);
    LoadColorFile(m_jobimage.ColorPath(), m_jobimage.Limit());
    DrawSelection(Rect{});
    return 1;
}

void CMainWindow::EndComputation() {
    const EndReport r = m_comp.EndJob();
    if (r.kind == EndReport::Kind::NotActive)
        return;
    if (r.kind == EndReport::Kind::Completed) {
        if (!r.headerWritten)
            Message("Cannot write image", m_jobimage.Path());
        if (m_job.background == 1) {
            m_jobimage.Close();
            SetTitle(m_image.BaseName());
        } else {
            m_image.Close();
            m_image.SetPath(m_jobimage.Path());
            m_jobimage.Close();
            if (m_image.OpenForRead()) {
                LoadColorFile(m_image.ColorPath(), m_image.MaxCount());
                SetTitle(m_image.BaseName());
                Invalidate(false);
            } else {
                Message("Cannot open", m_image.Path());
            }
        }
        if (m_descnext < m_desccount) {
            m_descpath = m_descqueue[m_descnext];
            ++m_descnext;
            m_descpending = 1;
            m_desconly = 0;
            SetUpComputation();
        }
    } else if (!r.contextWritten) {
        Message(r.contextPath, "Can't create context");
    }
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::BlockWriteFailed(const platform::FileException& error, const EndReport& stopped) {
    // The job has stopped as on closing the window: what was computed is in the two files.
    Message("Cannot write image", error.Path());
    if (!stopped.contextWritten)
        Message(stopped.contextPath, "Can't create context");
    SetTitle(m_image.BaseName());
    Invalidate(false);
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::CancelComputation() {
    if (!m_job.active)
        return;
    char text[80];
    std::snprintf(text, sizeof text, "Stop computation and delete %s.ZIM,.CLR,.CTX\n",
                  m_job.header.Name().c_str());
    if (platform::MessageBox(this, text, "Confirm", platform::MbButtons::okCancel) !=
        platform::kIdOk) {
        return;
    }
    const auto paths = m_comp.JobFilePaths();
    const bool shown = EqualsIgnoringCase(m_job.header.Name(), m_image.BaseName());
    EndComputation();
    if (shown)
        OpenDefaultImage();
    SetTitle(m_image.BaseName());
    CComputation::DeleteFiles(paths);
}

int CMainWindow::SetUpComputation() {
    return 0;
}
void CMainWindow::DrawSelection(const Rect& r) {
    m_select = r;
}
void CMainWindow::OnComputeSelect() {}
void CMainWindow::OnEnterKey() {}
void CMainWindow::OnRedo() {}
void CMainWindow::OnComputeDescription() {}
void CMainWindow::OnDscToClr() {}
void CMainWindow::OnMouse(platform::MouseEvent event, unsigned flags, int x, int y) {
    if (OnAnimationMouse(event, flags, x, y))
        return;
}
void CMainWindow::PaintData(platform::PaintContext&) {}
