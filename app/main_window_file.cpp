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
    CImagePathDlg(platform::Window* owner, const std::string* pathtext)
        : Dialog(ImagePathTemplate(), owner), m_pathtext(pathtext) {}

    bool OnInitDialog() override {
        SetItemText(IDC_IMAGEPATH, *m_pathtext);
        return true;
    }
    void OnOK() override {
        const std::string text = GetItemText(IDC_IMAGEPATH).substr(0, 255);
        std::string drive = theImageDrive, dir = theImageDir;
        ApplyImagePathText(text, drive, dir);
        // A directory that is not there would be saved, and every start would open on an error.
        const std::optional<std::string> host =
            platform::HostPathOf(drive + (dir.empty() ? "\\" : dir));
        std::error_code ec;
        if (!host || !std::filesystem::is_directory(*host, ec)) {
            platform::MessageBox(this, "The directory " + text + " does not exist.",
                                 ImagePathTemplate().caption);
            SetFocus(IDC_IMAGEPATH);
            SelectAll(IDC_IMAGEPATH);
            return;
        }
        theImageDrive = drive;
        theImageDir = dir;
        EndDialog(platform::kIdOk);
    }

  private:
    const std::string* m_pathtext;
};

}  // namespace

void CMainWindow::OnSetImagePath() {
    if (m_job.active)
        return;
    ReadImageSettings();
    const std::string pathtext = theImageDrive + theImageDir;
    CImagePathDlg dlg(this, &pathtext);
    const int result = dlg.DoModal();
    if (result == -1) {
        platform::MessageBox(this, "Cannot create path dialog");
        return;
    }
    if (result != platform::kIdOk)
        return;
    WriteImageSettings();
    // MAIN of the directory just chosen: the command is there to change where images come from.
    OpenDisplayedImage(MakePath(theImageDrive, theImageDir, theMainName, theImageExt));
    UpdateMenus();
    DrawMenuBar();
}

bool CMainWindow::OpenDisplayedImage(const std::string& path) {
    m_image.Close();
    m_sel.painted = false;
    m_image.SetPath(path);
    if (!m_image.OpenForRead()) {
        Message(FileMessage("Can't Open", path, ImageOpenFailure(path)), "Error");
        ShowImageTitle();
        RecomputeScrollRanges();
        Invalidate(true);
        return false;
    }
    if (m_job.active)
        m_comp.SetBackground(true);
    if (EqualsIgnoringCase(path, m_finished)) {
        m_finished.clear();
        SetStatusText({});
    }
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

void CMainWindow::OpenImageFile(std::string chosen) {
    DrawSelection(Rect{});
    std::string file = chosen.empty() ? m_image.Path() : chosen;
    std::string title = m_image.BaseName();
    try {
        if (!chosen.empty() || RunFileDialog(this, true, 1, file, title))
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
    if (!RunFileDialog(this, true, 0, file, title))
        return;
    OpenColorFile(file);
}

void CMainWindow::OpenColorFile(const std::string& file) {
    DrawSelection(Rect{});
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
    if (!RunFileDialog(this, false, 0, file, title))
        return;
    if (!WriteColorFile(file, m_colors.colortable))
        Message("Unable to open color file", file);
}

void CMainWindow::OnExit() {
    if (platform::ShowCursor(true) > 0)
        platform::ShowCursor(false);
    OnClose();
}

int RunFileDialog(platform::Window* owner, bool open, int kind, std::string& file,
                  std::string& title, std::vector<std::string>* files) {
    platform::FileDialogParams p;
    if (kind == 2 || kind == 3) {
        p.filters = {{"Description Files (*.DSC)", "*.DSC"}};
        p.defExt = "DSC";
    } else {
        const std::string& ext = kind == 0 ? theColorExt : theImageExt;
        p.filters = {
            {std::string(kind == 0 ? "Color" : "Image") + " Files (*." + ext + ")", "*." + ext}};
        p.defExt = ext;
    }
    p.filterIndex = 1;
    p.initialDir = theImageDrive + theImageDir;
    p.file = file.substr(0, 255);
    p.allowMultiSelect = open && kind == 2;
    // The cursor's visibility is left as it is (the zoom view hides it only over its window).
    const bool ok =
        open ? platform::GetOpenFileName(p, owner) : platform::GetSaveFileName(p, owner);
    if (!ok)
        return 0;
    file = p.file;
    title = p.title;
    if (files)
        *files = p.files;
    return 1;
}
