// The File menu: image directory, images, colour files, exports, exit.
#include <filesystem>
#include <optional>

#include "app/file_messages.h"
#include "app/main_window.h"
#include "image/paths.h"
#include "image/settings.h"
#include "platform/dos_path.h"
#include "platform/format.h"
#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/message_box.h"
#include "resources/dialogs.h"

using platform::Rect;

namespace {

// Dialog 700: the image directory as drive and directory.
class CImagePathDlg : public platform::Dialog {
  public:
    // Shows *images and, on OK, changes it.
    CImagePathDlg(platform::Window* owner, ImageDirectory* images)
        : Dialog(ImagePathTemplate(), owner), m_images(images) {}

    bool OnInitDialog() override {
        SetItemText(IDC_IMAGEPATH, m_images->Text());
        return true;
    }
    // Works on copies of the drive and directory and assigns *m_images only after the check has
    // passed, so a refused text leaves the owner's value unchanged and the dialog open.
    void OnOK() override {
        const std::string text = GetItemText(IDC_IMAGEPATH).substr(0, 255);
        std::string drive = m_images->drive, dir = m_images->dir;
        ApplyImagePathText(text, drive, dir);
        // A directory that is not there would be saved, and every start would open on an error.
        const std::optional<std::string> host =
            platform::HostPathOf(drive + (dir.empty() ? "\\" : dir));
        std::error_code ec;
        // An empty dir has been checked as "\", the root. With the error code passed in, a failing
        // lookup counts as "not a directory" instead of throwing out of the dialog.
        if (!host || !std::filesystem::is_directory(*host, ec)) {
            platform::MessageBox(this, "The directory " + text + " does not exist.",
                                 ImagePathTemplate().caption);
            // The refused text is selected again, so that typing replaces it.
            SetFocus(IDC_IMAGEPATH);
            SelectAll(IDC_IMAGEPATH);
            return;
        }
        *m_images = {drive, dir};
        EndDialog(platform::kIdOk);
    }

  private:
    // Not owned: it must outlive the dialog.
    ImageDirectory* m_images;
};

}  // namespace

void CMainWindow::OnSetImagePath() {
    if (m_job.active)
        return;
    // Read again at every Set Image Path, so that an edit of zelto.ini while the program runs
    // takes effect here.
    m_images = ReadImageSettings();
    // The dialog changes m_images in place. After OK it already holds the new directory; after
    // Cancel it keeps what was just read from the settings.
    CImagePathDlg dlg(this, &m_images);
    const int result = dlg.DoModal();
    if (result == -1) {
        platform::MessageBox(this, "Cannot create path dialog");
        return;
    }
    if (result != platform::kIdOk)
        return;
    WriteImageSettings(m_images);
    // MAIN of the directory just chosen: the command is there to change where images come from.
    OpenDisplayedImage(m_images.PathOf(theMainName, theImageExt));
    UpdateMenus();
    DrawMenuBar();
}

// The old image is closed before the new one is tried, so a failure does not fall back to it: the
// window then has the new path and no open image.
bool CMainWindow::OpenDisplayedImage(const std::string& path) {
    m_image.Close();
    // What is on the screen belongs to the old image until a paint sets this again.
    m_sel.painted = false;
    m_image.SetPath(path);
    if (!m_image.OpenForRead()) {
        Message(FileMessage("Can't Open", path, ImageOpenFailure(path)), "Error");
        ShowImageTitle();
        RecomputeScrollRanges();
        // PaintNoImage draws just a line of text, so the old picture must be erased first. After a
        // successful open PaintImage fills the background itself, and false is enough.
        Invalidate(true);
        return false;
    }
    // A running computation goes on behind the image opened here.
    if (m_job.active)
        m_comp.SetBackground(true);
    if (EqualsIgnoringCase(path, m_finished)) {
        m_finished.clear();
        SetStatusText({});
    }
    // Must follow the open: the colour file's path and the maximum count are asked of the new
    // image.
    LoadColorFile(m_image.ColorPath(), m_image.MaxCount());
    ShowImageTitle();
    Invalidate(false);
    RecomputeScrollRanges();
    NoteShown();
    return true;
}

void CMainWindow::OnOpenImage() {
    OpenImageFile({});
}

// An empty name asks the user with the dialog; a given one is opened directly.
void CMainWindow::OpenImageFile(std::string chosen) {
    DrawSelection(Rect{});
    // Declared outside the try block so that the error message can name the file that was being
    // opened.
    std::string file = chosen.empty() ? m_image.Path() : chosen;
    std::string title = m_image.BaseName();
    try {
        if (!chosen.empty() ||
            RunFileDialog(this, m_images, true, FileDialogKind::kImage, file, title))
            OpenDisplayedImage(file);
    } catch (const platform::FileException& e) {
        Message(platform::OpeningErrorText(file, e.OsError()), "File Open Error");
        ShowImageTitle();
        RecomputeScrollRanges();
        Invalidate(true);
    } catch (const std::bad_alloc&) {
        Message("Memory error", "Out of Memory");
        OnClose();
        return;
    }
    UpdateMenus();
    DrawMenuBar();
}

void CMainWindow::OnOpenColor() {
    DrawSelection(Rect{});
    std::string file = m_image.BaseName();
    std::string title;
    if (!RunFileDialog(this, m_images, true, FileDialogKind::kColor, file, title))
        return;
    OpenColorFile(file);
}

void CMainWindow::OpenColorFile(const std::string& file) {
    DrawSelection(Rect{});
    // The :: picks the free function, not the member of the same name. The palette sink is handed
    // over only on a palette device; elsewhere the colour table alone is loaded.
    ColorLoadResult r = ::LoadColorFile(m_colors.colortable, file, m_image.MaxCount(),
                                        m_display.palettedev ? &m_colors.paletteSink : nullptr);
    if (r) {
        m_colors.npalentries = m_colors.colortable.NEntries();
        Invalidate(false);
        return;
    }
    UserMessage msg = MessageFor(r);
    Message(msg.text, msg.caption);
    switch (r.status) {
        case ColorLoadResult::Status::kCannotOpen:
            Message("Unable to open color file", file);
            break;
        case ColorLoadResult::Status::kFileError:
            SetTitle("Zelto");
            Invalidate(true);
            break;
        case ColorLoadResult::Status::kMemoryError:
            OnClose();
            break;
        default:
            break;
    }
}

void CMainWindow::OnSaveColorAs() {
    DrawSelection(Rect{});
    std::string file = m_image.BaseName();
    std::string title;
    if (!RunFileDialog(this, m_images, false, FileDialogKind::kColor, file, title))
        return;
    if (!WriteColorFile(file, m_colors.colortable))
        Message("Unable to open color file", file);
}

void CMainWindow::OnExit() {
    // ShowCursor counts, as in Win32, and returns the new count. A visible cursor at 0 goes to 1
    // and is put back to 0; one hidden at -1 goes to 0 and stays shown.
    if (platform::ShowCursor(true) > 0)
        platform::ShowCursor(false);
    OnClose();
}

// Returns 1 with file and title filled in, or 0 after a cancel with the caller's strings
// untouched. The incoming file is the name the dialog proposes.
int RunFileDialog(platform::Window* owner, const ImageDirectory& images, bool open,
                  FileDialogKind kind, std::string& file, std::string& title,
                  std::vector<std::string>* files) {
    platform::FileDialogParams p;
    if (kind == FileDialogKind::kDescriptions || kind == FileDialogKind::kDescription) {
        p.filters = {{"Description Files (*.DSC)", "*.DSC"}};
        p.defExt = "DSC";
    } else {
        const bool color = kind == FileDialogKind::kColor;
        const std::string& ext = color ? theColorExt : theImageExt;
        p.filters = {
            {std::string(color ? "Color" : "Image") + " Files (*." + ext + ")", "*." + ext}};
        p.defExt = ext;
    }
    p.filterIndex = 1;
    p.initialDir = images.Text();
    p.file = file.substr(0, 255);
    // Several files can be chosen only when opening kDescriptions; kDescription shares its filter
    // but takes one.
    p.allowMultiSelect = open && kind == FileDialogKind::kDescriptions;
    // The cursor's visibility is left as it is (the zoom view hides it only over its window).
    const bool ok =
        open ? platform::GetOpenFileName(p, owner) : platform::GetSaveFileName(p, owner);
    if (!ok)
        return 0;
    file = p.file;
    title = p.title;
    // Optional: a caller that wants one name passes no list.
    if (files)
        *files = p.files;
    return 1;
}
