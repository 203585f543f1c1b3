// The computation seen from the window: the default image, resuming at start-up, the end of a
// computation, cancelling, and the Compute menu.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/compute_dialog.h"
#include "app/file_messages.h"
#include "app/job_band.h"
#include "app/main_window.h"
#include "compute/mp_kernel.h"
#include "image/paths.h"
#include "interchange/description.h"
#include "platform/dos_path.h"
#include "platform/format.h"
#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "workflow/describe.h"
#include "workflow/image_names.h"
#include "workflow/setup_check.h"
#include "workflow/start_job.h"

using platform::Rect;

namespace {

// Connects the window to the computation: it sets jobs up from the selection, given corners, Redo
// or description files, starts them, and reacts to their progress and end. SetUpComputation
// gathers the values in m_setup; StartSetUp or ComputeDescriptionRequest hands them on, and
// ShowStart shows the outcome. TakeUp passes step reports to BlocksWritten, BlockWriteFailed or
// JobEnded. One job runs at a time, so further work waits in two queues, description requests and
// planned set-ups, which JobEnded moves on after a completed job.
bool EndsWithIgnoringCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && EqualsIgnoringCase(s.substr(s.size() - tail.size()), tail);
}

}  // namespace

// Shows the main image from the configured directory. m_image is closed before it gets the new
// path, and a failure to open still refreshes the title and the scroll ranges, which would
// otherwise describe the image just closed.
void CMainWindow::OpenDefaultImage() {
    DrawSelection(Rect{});
    const std::string path = MakePath(theImageDrive, theImageDir, theMainName, theImageExt);
    try {
        m_image.Close();
        m_sel.painted = false;
        m_image.SetPath(path);
        if (m_image.OpenForRead()) {
            if (m_job.active)
                m_comp.SetBackground(true);
            if (LoadColorFile(m_image.ColorPath(), m_image.MaxCount()))
                Invalidate(false);
            else
                Message("Cannot open MAIN.CLR", "Error");
            ShowImageTitle();
            RecomputeScrollRanges();
            NoteShown();
        } else {
            Message(FileMessage("Cannot open MAIN.ZIM", path, ImageOpenFailure(path)), "Error");
            ShowImageTitle();
            RecomputeScrollRanges();
        }
    } catch (const platform::FileException& e) {
        Message(platform::OpeningErrorText(path, e.OsError()), "File Open Error");
    } catch (const std::bad_alloc&) {
        Message("Memory error", "Out of Memory");
        OnClose();
    }
}

// Returns 1 only when a job was taken up from its context. Messages about orphans are joined into
// one box, one per line, and are shown before the resume is tried, whatever it then gives.
int CMainWindow::ResumeFromContext() {
    using Status = CComputation::ResumeResult::Status;
    // What an earlier run killed before its first checkpoint left is named, once, at the start.
    std::string orphans;
    for (const std::string& m : OrphanMessages(m_image.Drive(), m_image.Directory()))
        orphans += (orphans.empty() ? "" : "\n") + m;
    if (!orphans.empty())
        Message(orphans, "Incomplete images");
    const CComputation::ResumeResult r = m_comp.Resume(m_image.Drive(), m_image.Directory());
    switch (r.status) {
        case Status::NoContext:
            return 0;
        case Status::CannotOpen:
            UpdateMenus();
            return 0;
        case Status::Invalid:
            // Damaged, or naming a file outside this directory: left as it is.
            Message(r.problem.empty() ? "Cannot resume context"
                                      : "Cannot resume context: " + r.problem + "; it is kept",
                    r.contextPath);
            UpdateMenus();
            DrawMenuBar();
            return 0;
        case Status::ImageMissing:
            // ENOENT or no error number gets the short message that the image was not found;
            // another error is named, since the file may be there but fail to open.
            if (r.osError != 0 && r.osError != ENOENT)
                Message(
                    FileMessage("Cannot continue the context " + r.contextPath + "; both are kept",
                                r.imagePath, r.osError),
                    "File error");
            else
                Message("Cannot find image for context", r.imagePath);
            UpdateMenus();
            DrawMenuBar();
            return 0;
        case Status::Resumed:
            break;
    }
    PrefillFromJob(m_setup, m_job);
    // Unseen, the job's colours would colour the displayed image: View Compute loads them.
    if (m_job.background == 0)
        LoadColorFile(m_jobimage.ColorPath(), m_jobimage.Limit());
    DrawSelection(Rect{});
    RecomputeScrollRanges();
    return 1;
}

// The order matters: titles and blocks are handled before the end, because JobEnded may close the
// job image and start another job, while BlocksWritten reads m_jobimage. A failed write is handled
// in place of a finish, not along with it.
void CMainWindow::TakeUp(const StepReport& step) {
    for (const JobProgress& p : step.progress)
        SetTitle(ProgressTitle(p, m_image.BaseName()));
    for (const auto& [firstRow, rows] : step.blocks)
        BlocksWritten(firstRow, rows);
    if (step.writeFailed)
        BlockWriteFailed(step.writeError, step.writePath, step.end);
    else if (step.finished)
        JobEnded(step.end);
}

void CMainWindow::EndComputation() {
    JobEnded(m_comp.EndJob());
}

// Takes up the end of a job, whether it completed or was stopped. Only a completed job has its
// image shown or offered and lets queued work start; a stopped one gets a message if its context
// was not written or went to another place.
void CMainWindow::JobEnded(const EndReport& r) {
    if (r.kind == EndReport::Kind::NotActive)
        return;
    m_lastEnd = r;
    if (r.kind == EndReport::Kind::Completed) {
        if (!r.headerWritten)
            Message(FileMessage("Cannot write image", m_jobimage.Path(), r.headerError),
                    m_jobimage.Path());
        // Copied first, as CloseImage is called before the path is used again.
        const std::string done = m_jobimage.Path();
        // Recomputing the displayed image replaced its file under it: it is reopened. A zoom
        // is shown when the user is still on the image it was selected from, else offered.
        const bool replacedShown = EqualsIgnoringCase(done, m_image.Path());
        // Must be worked out before m_zoomParent is cleared. The parent is empty for a
        // description, so an image computed from one in the background is offered and not shown,
        // unless it replaces the displayed one.
        const bool stayed = !m_zoomParent.empty() &&
                            EqualsIgnoringCase(m_zoomParent, m_image.Path()) &&
                            m_view == VIEW_IMAGE;
        m_zoomParent.clear();
        // A background job of another image leaves the display alone: its path goes to m_finished
        // and the status line offers it.
        if (m_job.background == 1 && !replacedShown && !stayed) {
            m_comp.CloseImage();
            ShowImageTitle();
            m_finished = done;
            SetStatusText(SplitPath(done).base + " is finished: Shift+F2 opens it");
        } else if (m_job.background == 1) {
            m_comp.CloseImage();
            DrawSelection(Rect{});
            OpenDisplayedImage(done);
        } else {
            m_image.Close();
            m_sel.painted = false;
            m_image.SetPath(m_jobimage.Path());
            // The path is taken over first, then the job image is closed before m_image opens the
            // same file.
            m_comp.CloseImage();
            if (m_image.OpenForRead()) {
                LoadColorFile(m_image.ColorPath(), m_image.MaxCount());
                ShowImageTitle();
                Invalidate(false);
                NoteShown();
            } else {
                Message(
                    FileMessage("Cannot open", m_image.Path(), ImageOpenFailure(m_image.Path())),
                    m_image.Path());
                ShowImageTitle();
                Invalidate(true);
            }
            RecomputeScrollRanges();
        }
        // Waiting descriptions go first. If one starts a job, StartPlanned finds it active and
        // returns, so the planned set-ups wait for a later completion.
        SetUpNextDescription();
        StartPlanned();
    } else if (!r.contextWritten) {
        Message(r.contextPath + ": " + ReasonOf(r.contextError), "Can't create context");
    } else if (r.contextElsewhere) {
        Message("The image's directory cannot be written: its context is saved in " +
                    platform::HostPathOf(r.contextPath).value_or(r.contextPath) +
                    ", and it goes on at the next start.",
                "Context saved elsewhere");
    }
    UpdateMenus();
    DrawMenuBar();
}

// Repaints just the band of new rows. A background job is not on screen, and the band is worked
// out for the image view, so the other cases are skipped.
void CMainWindow::BlocksWritten(unsigned firstRow, unsigned rows) {
    if (m_job.background != 0 || m_view != VIEW_IMAGE)
        return;
    const platform::Rect r = BandRect({m_scroll.cxclient, m_scroll.cyclient, ScrollOffsetY()},
                                      m_jobimage.Height(), firstRow, rows);
    if (!r.IsEmpty())
        InvalidateRect(r, false);
}

// Called by TakeUp instead of JobEnded, so m_lastEnd is left alone and no queued work starts from
// here.
void CMainWindow::BlockWriteFailed(int osError, const std::string& path, const EndReport& stopped) {
    // The job has stopped as on closing the window: what was computed is in the two files. The
    // message says what was saved, where, and from which row.
    const std::string ctx = stopped.contextPath.substr(0, 300);
    std::string text;
    // Three cases: the context was saved now; it was not, but an earlier one remains with its own
    // row; or there is none, and then the reason follows in a second message.
    if (stopped.contextWritten) {
        text = platform::Format(
            "Cannot write image: %s.\nThe computation is stopped at row %u of %u; "
            "its context is saved in %s, and it goes on at the next start.",
            std::strerror(osError), unsigned{m_job.row}, unsigned{m_job.height}, ctx.c_str());
    } else if (stopped.earlierContext) {
        text = platform::Format(
            "Cannot write image: %s.\nThe computation is stopped; its context "
            "could not be saved, but the one of row %u is kept in %s, and it "
            "goes on from there at the next start.",
            std::strerror(osError), stopped.earlierRow, ctx.c_str());
    } else {
        text = platform::Format("Cannot write image: %s.", std::strerror(osError));
    }
    Message(text, path);
    if (!stopped.contextWritten && !stopped.earlierContext)
        Message(stopped.contextPath + ": " + ReasonOf(stopped.contextError),
                "Can't create context");
    ShowImageTitle();
    Invalidate(false);
    UpdateMenus();
    DrawMenuBar();
}

// Ends the job, then deletes its files. The paths and flags are read before EndComputation, while
// the job still stands, and a displayed image of the same name gives way to the default image
// before the files are deleted.
void CMainWindow::CancelComputation() {
    if (!m_job.active)
        return;
    const std::string text = platform::Format("Stop computation and delete %s.ZIM,.CLR,.CTX\n",
                                              m_job.header.Name().c_str());
    if (platform::MessageBox(this, text, "Confirm", platform::MbButtons::okCancel) !=
        platform::kIdOk) {
        return;
    }
    const auto paths = m_comp.JobFilePaths();
    const bool deep = m_comp.Deep().has_value();
    const bool shown = EqualsIgnoringCase(m_job.header.Name(), m_image.BaseName());
    EndComputation();
    if (shown)
        OpenDefaultImage();
    ShowImageTitle();
    CComputation::DeleteFiles(paths);
    // A deep image's corners go with it.
    if (deep && !paths[1].empty())
        RemoveCoordinatesOf(paths[1], nullptr);
}

// The directory is normally that of the displayed image. Callers also pass an empty base and
// extension and split the result, to get just the drive and directory.
std::string CMainWindow::NewImagePath(std::string_view base, std::string_view ext) const {
    // Without a displayed image to put it beside, the configured image directory.
    if (m_image.Drive().empty() && m_image.Directory().empty())
        return MakePath(theImageDrive, theImageDir, base, ext);
    return MakePath(m_image.Drive(), m_image.Directory(), base, ext);
}

// ConvertSetup writes into a copy, so asking for the name does not disturb a running job.
std::string CMainWindow::JobName(const ComputeSetup& setup) const {
    ComputeJob j = m_job;
    ConvertSetup(setup, j);
    return j.header.Name();
}

// Returns true when computing may go on, which includes finding no image to replace. The check
// looks at the first path found, so it relies on the image file being listed ahead of the others.
// keepsColors leaves the color file off the list; SetUpComputation passes it when the initial
// coloring has the same name as the new image.
bool CMainWindow::ConfirmReplacing(const std::string& name, bool keepsColors) {
    const PathParts where = SplitPath(NewImagePath("", ""));
    const std::vector<std::string> found = ExistingImageFiles(where.drive, where.dir, name);
    // A colour file alone is no image: a new image of its name takes it as it is.
    if (found.empty() || !EndsWithIgnoringCase(found.front(), "." + theImageExt))
        return true;
    std::string listed;
    for (const std::string& path : found) {
        if (keepsColors && EndsWithIgnoringCase(path, "." + theColorExt))
            continue;
        listed += "\n" + platform::HostPathOf(path).value_or(path);
    }
    return platform::MessageBox(this,
                                "Computing " + name + " replaces:" + listed + "\nReplace them?",
                                "Confirm", platform::MbButtons::yesNo) == platform::kIdYes;
}

bool CMainWindow::ConfirmReplacingFor(const LoadedDescription& loaded) {
    // One that cannot be read or names no safe image is refused afterwards, with its message.
    if (!loaded)
        return true;
    const std::optional<std::string> name = DescriptionImageName(*loaded.desc);
    return !name || ConfirmReplacing(*name, false);
}

// True means refused, with the message already shown, so callers just return.
bool CMainWindow::RefuseWhileComputing() {
    if (!m_job.active)
        return false;
    // Starting another would overwrite the job and its image file mid-way.
    Message("A computation is already running.", "Compute");
    return true;
}

// Hands the loaded description to ComputeDescription and turns the outcome into a message or into
// ShowStart. Faults in the text are shown with the description's path, which tells the user which
// file of a queue is meant.
void CMainWindow::ComputeDescriptionRequest(const SetupRequest& request,
                                            const LoadedDescription& loaded) {
    using Status = DescriptionOutcome::Status;
    const std::string& path = request.descPath;
    const PathParts dir = SplitPath(NewImagePath("", ""));
    DescriptionPlan plan;
    plan.colourOnly = request.kind == SetupRequest::Kind::kColourOnly;
    const DescriptionOutcome o =
        ComputeDescription(m_comp, loaded, m_setup, dir.drive, dir.dir, plan);
    switch (o.status) {
        case Status::kRefused: {
            std::string why;
            for (const DescriptionLineError& e : o.lineErrors)
                why += (why.empty() ? "" : "\n") + LineErrorText(e);
            Message(why, path);
            return;
        }
        case Status::kBusy:
            Message(BusyImageMessage(o.imagePath), "Compute");
            return;
        case Status::kCannotClaim:
            Message(FileMessage("Cannot create image", o.imagePath, o.osError), "File error");
            return;
        case Status::kCannotRead:
            // A name typed on the command line may not be there, and is named; from the menu,
            // as a cancelled dialog, without a message.
            if (request.named && o.osError != 0)
                Message(platform::OpeningErrorText(path, o.osError), "File Open Error");
            return;
        case Status::kUnsafeName:
            Message(LinePrefix(*loaded.desc, "IMAGEDESC") + DescriptionProblem(SetupField::name),
                    path);
            return;
        case Status::kInvalidField:
            // The values must make an image before its colour file is written.
            Message(
                LinePrefix(*loaded.desc, InfoOf(o.invalid).keyword) + DescriptionProblem(o.invalid),
                path);
            return;
        case Status::kStarted:
            // No parent image is given, so JobEnded does not treat the result as a zoom the user
            // is waiting for.
            ShowStart(o.start, std::string());
            return;
        case Status::kMissingFields:  // not asked for: the displayed image gives them
        case Status::kHostRefused:    // nor these: the window adjusts nothing and declines nothing
        case Status::kDeclined:
        case Status::kChecked:
        case Status::kApplied:
            return;
    }
}

// Gathers the values for one computation, then starts or plans it. Later steps overwrite earlier
// ones: first the job, then the displayed image, then the bounds of the request. A description is
// loaded and handed on at once, while the other kinds open the dialog. Except for the color-only
// kind, the return is m_job.active, so it is also true for a job that ran before the call.
int CMainWindow::SetUpComputation(const SetupRequest& request) {
    using Kind = SetupRequest::Kind;
    ComputeSetup& s = m_setup;
    // The preview kept for the dialog goes when the set-up ends, however it ends.
    struct DropPreview {
        SelectionState& sel;
        ~DropPreview() { sel.setupPreview.reset(); }
    } dropPreview{m_sel};
    BeginSetup(s, m_job);
    PrefillFromImage(s, m_image);

    // A description computed without a selection takes the displayed image's bounds, as Redo
    // does, where it names none of its own.
    if (request.kind == Kind::kCorners && request.corners) {
        s.minXCoord = request.corners->minX;
        s.minYCoord = request.corners->minY;
        s.maxXCoord = request.corners->maxX;
        s.maxYCoord = request.corners->maxY;
    } else if (request.kind == Kind::kRedo ||
               (request.FromDescription() && m_sel.select.IsNull())) {
        PrefillBounds(s, m_image);
    } else {
        // Coordinates are kept as text, with 21 decimals here: -0.75 becomes -0.75 followed by 19
        // zeros, 24 characters in a buffer of 64.
        auto format = [](long double v) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%21.21Lf", v);
            return std::string(buf);
        };
        const Rect& r = m_sel.select;
        // Rows count downwards while the imaginary axis points up, so the top edge gives the
        // maximum and the bottom edge the minimum.
        s.minXCoord = format(PixelToReal(r.left));
        s.maxYCoord = format(PixelToImag(r.top));
        s.maxXCoord = format(PixelToReal(r.left + r.Width()));
        s.minYCoord = format(PixelToImag(r.top + r.Height()));
        // Inside a deep image the corners are taken in its own precision.
        if (const std::optional<FullCoordinates> deep = DisplayedCorners()) {
            // Turns window pixels into image pixels: scrolling is added and the centring margin
            // taken off. With a margin of 100 and no scrolling, window column 150 is image column
            // 50; a negative margin counts as 0.
            const long x0 = r.left + ScrollOffsetX() - std::max(0, CentreOffsetX(m_image));
            const long y0 = r.top + ScrollOffsetY() - std::max(0, CentreOffsetY(m_image));
            const DeepPoint a = DeepPointAt(*deep, m_image.Width(), m_image.Height(), x0, y0);
            const DeepPoint b = DeepPointAt(*deep, m_image.Width(), m_image.Height(),
                                            x0 + r.Width(), y0 + r.Height());
            // Replaces the four texts made from long double, which has too few digits for a deep
            // image.
            s.minXCoord = a.x;
            s.maxYCoord = a.y;
            s.maxXCoord = b.x;
            s.minYCoord = b.y;
        }
        // The preview stays while the dialog is open.
        if (m_sel.previewDirty)
            UpdatePreview();
        // Moved out before the selection is cleared on the next line; DropPreview releases it on
        // each way out of the function.
        m_sel.setupPreview = std::move(m_sel.preview);
        DrawSelection(Rect{});
    }
    // Deep mode asked for once is asked for again about the same image; a description says so
    // itself (its MODE line).
    if (!request.FromDescription())
        s.deepBox = DeepByRequest(m_image) ? 1 : 0;

    const platform::VisibleCursor cursor;
    // Stays false for a description, which is started inside its own branch and must not reach the
    // start below.
    bool confirmed = false;
    if (request.FromDescription()) {
        const bool colourOnly = request.kind == Kind::kColourOnly;
        const LoadedDescription loaded =
            request.descText ? LoadDescriptionText(*request.descText, request.descPath)
                             : LoadDescriptionFile(request.descPath);
        // Asked before the description writes the image's colour file.
        if (colourOnly || ConfirmReplacingFor(loaded))
            ComputeDescriptionRequest(request, loaded);
        if (colourOnly)
            return 0;
    } else {
        const PathParts where = SplitPath(NewImagePath("", ""));
        s.newImageName = NextFreeImageName(m_image.BaseName(), [&](const std::string& n) {
            return !ExistingImageFiles(where.drive, where.dir, n).empty();
        });
        // No to replacing goes back to the dialog with what was entered, for another name.
        do {
            CComputeDlg dlg(this, s);
            confirmed = dlg.DoModal() == platform::kIdOk;
        } while (confirmed &&
                 !ConfirmReplacing(JobName(s), EqualsIgnoringCase(s.initialColoring, JobName(s))));
    }

    if (confirmed && m_job.active) {
        // Planned while another computes: it starts when that one is done.
        const PathParts where = SplitPath(NewImagePath("", ""));
        // The parent path and the directory are fixed now, because another image may be displayed
        // by the time this set-up starts.
        m_planned.push_back({s, m_image.Path(), where.drive, where.dir});
        SetStatusText(JobName(s) + " starts when " + m_job.header.Name() + " is finished");
    } else if (confirmed) {
        const PathParts where = SplitPath(NewImagePath("", ""));
        StartSetUp(s, m_image.Path(), where.drive, where.dir);
    }
    UpdateMenus();
    DrawMenuBar();
    return m_job.active;
}

void CMainWindow::StartSetUp(const ComputeSetup& s, const std::string& parent,
                             const std::string& drive, const std::string& dir) {
    ShowStart(StartComputation(m_comp, s, drive, dir), parent);
}

// The message for start.copied is shown whether or not the job started; after it exactly one
// outcome is handled.
void CMainWindow::ShowStart(const JobStart& start, const std::string& parent) {
    if (const UserMessage m = MessageFor(start.copied); !m.text.empty())
        Message(m.text, m.caption);
    if (start.started) {
        // Recomputing the displayed image: its old pixels are going, the new ones are shown.
        if (EqualsIgnoringCase(start.imagePath, m_image.Path())) {
            DrawSelection(Rect{});
            m_comp.SetBackground(false);
        }
        // JobEnded compares this with the displayed image to decide whether a background result is
        // shown; an empty parent matches nothing.
        m_zoomParent = parent;
        // Only a job on screen brings its colors and scroll ranges with it; with a background job
        // the displayed image keeps its own.
        if (m_job.background == 0) {
            DrawSelection(Rect{});
            LoadColorFile(m_jobimage.ColorPath(), m_job.header.limit);
            RecomputeScrollRanges();
        }
        Invalidate(false);
    } else if (start.busy) {
        Message(BusyImageMessage(start.imagePath), "Compute");
    } else if (!start.deepProblem.empty()) {
        Message("Deep mode cannot compute this region: " + start.deepProblem, "Compute");
    } else {
        Message(FileMessage("Cannot create image", start.imagePath, start.osError), "File error");
    }
}

// Starts the oldest planned set-up. It is copied and taken off the list before it starts, so a
// start that fails is not tried again.
void CMainWindow::StartPlanned() {
    if (m_job.active || m_planned.empty())
        return;
    const PlannedSetUp next = m_planned.front();
    m_planned.erase(m_planned.begin());
    SetStatusText({});
    StartSetUp(next.setup, next.parent, next.drive, next.dir);
}

// Enter does nothing unless an open image is displayed in the image view, with a selection on it
// and no computation shown in its place.
void CMainWindow::OnEnterKey() {
    if (m_view != VIEW_IMAGE || ComputationShown() || !m_sel.painted || !m_image.IsOpen() ||
        m_sel.select.IsNull()) {
        return;
    }
    try {
        SetUpComputation(SetupRequest::Of(SetupRequest::Kind::kSelection));
    } catch (const platform::FileException&) {
        Message("Computation open error", "Compute");
    }
}

void CMainWindow::OnRedo() {
    if (RefuseWhileComputing())
        return;
    SetUpComputation(SetupRequest::Of(SetupRequest::Kind::kRedo));
}

// Looks for a minibrot around the selection, or around the whole image without one, and opens the
// set-up with the region found. The search runs inside this call, so the wait cursor stays until
// it returns.
void CMainWindow::OnNearestMinibrot() {
    if (RefuseWhileComputing() || !m_image.IsOpen() || m_view != VIEW_IMAGE)
        return;
    const unsigned w = m_image.Width(), h = m_image.Height();
    // The corners stay text on their way into the search, so a deep image loses no digits here;
    // without deep corners those of the image's header are used.
    const FullCoordinates corners = DisplayedCorners().value_or(
        FullCoordinates{TrimBlanks(m_image.MinXText()), TrimBlanks(m_image.MinYText()),
                        TrimBlanks(m_image.MaxXText()), TrimBlanks(m_image.MaxYText())});
    // The selection's centre and half its width; the whole image's without one.
    long left = 0, top = 0, across = w, down = h;
    if (!m_sel.select.IsNull()) {
        const Rect& r = m_sel.select;
        left = r.left + ScrollOffsetX() - std::max(0, CentreOffsetX(m_image));
        top = r.top + ScrollOffsetY() - std::max(0, CentreOffsetY(m_image));
        across = r.Width();
        down = r.Height();
    }
    // For an image of 640 by 480 without a selection this is the point at 320, 240, and the radius
    // below spans 320 pixels. A selection one pixel wide would halve to 0, so the radius is taken
    // over at least one pixel.
    const DeepPoint centre = DeepPointAt(corners, w, h, left + across / 2, top + down / 2);
    const std::string radius = DeepSpan(corners, w, std::max(1L, across / 2));
    std::string problem;
    const platform::CursorShape before = platform::SetCursorShape(platform::CursorShape::wait);
    const std::optional<FullCoordinates> region =
        MinibrotRegion(centre, radius, m_image.Limit(), w, h, &problem);
    platform::SetCursorShape(before);
    if (!region) {
        Message("No minibrot found: " + problem, "Compute");
        return;
    }
    DrawSelection(Rect{});
    SetUpComputation(SetupRequest::Corners(*region));
}

void CMainWindow::OnComputeDescription() {
    if (RefuseWhileComputing())
        return;
    std::string file, title;
    std::vector<std::string> files;
    if (!RunFileDialog(this, true, FileDialogKind::kDescriptions, file, title, &files))
        return;
    // If the dialog leaves the list empty, its single file name is used.
    if (files.empty())
        files.push_back(file);
    ComputeDescriptionFiles(files);
}

void CMainWindow::ComputeDescriptionFiles(const std::vector<std::string>& files) {
    std::vector<SetupRequest> requests;
    for (const std::string& file : files)
        requests.push_back(SetupRequest::Description(file));
    QueueDescriptions(std::move(requests));
}

// Replaces the whole queue and starts its first entry; entries of an earlier queue not yet reached
// are dropped. Later entries are taken up one at a time as JobEnded handles completed jobs.
void CMainWindow::QueueDescriptions(std::vector<SetupRequest> requests) {
    const std::size_t given = requests.size();
    if (given > DescriptionQueue::kMax) {
        Message(platform::Format(
                    "%zu description files were left out: at most %zu are computed in one go.",
                    given - DescriptionQueue::kMax, DescriptionQueue::kMax),
                "Compute");
        requests.resize(DescriptionQueue::kMax);
    }
    m_desc.requests = std::move(requests);
    m_desc.next = 0;
    SetUpNextDescription();
}

void CMainWindow::SetUpNextDescription() {
    if (m_desc.next >= m_desc.requests.size())
        return;
    // A copy: the set-up may start the next job, whose end may queue others.
    const SetupRequest request = m_desc.requests[m_desc.next];
    // Moved on before the set-up, so that a job end handled within it goes to the following
    // request and not to this one again.
    ++m_desc.next;
    SetUpComputation(request);
}

// Asks for the colors of a description only; SetUpComputation skips the question about replacing
// files for this kind and returns 0.
void CMainWindow::OnDscToClr() {
    std::string file, title;
    // Nothing to convert after a cancel.
    if (!RunFileDialog(this, true, FileDialogKind::kDescription, file, title))
        return;
    SetUpComputation(SetupRequest::ColourOnly(file));
}
