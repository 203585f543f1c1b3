// Write BMP, Write PNG and Write Desc: the displayed image as a picture coloured as the screen
// shows it, and as a description file that computes it again. All go to the current directory.
#include <cerrno>

#include "app/file_messages.h"
#include "app/main_window.h"
#include "image/paths.h"
#include "interchange/description.h"
#include "platform/dos_path.h"
#include "platform/gui/application.h"
#include "platform/gui/file_dialog.h"
#include "platform/xdg.h"
#include "workflow/export.h"

namespace {

// The full path a name in the current directory stands for, for the messages.
std::string InCurrentDirectory(const std::string& name) {
    std::string dir = platform::CurrentDirectory();
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    return dir + name;
}

class WaitCursor {
  public:
    WaitCursor() : m_old(platform::SetCursorShape(platform::CursorShape::wait)) {}
    ~WaitCursor() { platform::SetCursorShape(m_old); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    platform::CursorShape m_old;
};

}  // namespace

void CMainWindow::OnWriteBmp() {
    WritePicture(false);
}

void CMainWindow::OnWritePng() {
    WritePicture(true);
}

void CMainWindow::WritePicture(bool png) {
    WritePictureTo(png, m_image.BaseName() + "." + (png ? std::string("png") : std::string("bmp")));
}

bool CMainWindow::WritePictureTo(bool png, const std::string& name) {
    WaitCursor wait;
    if (!m_image.IsOpen()) {
        Message("No image is open.", png ? "Write PNG" : "Write BMP");
        return false;
    }
    PictureFormat format = m_display.nopalette ? PictureFormat::kBmp24 : PictureFormat::kBmp8;
    if (png)
        format = m_display.nopalette ? PictureFormat::kPng24 : PictureFormat::kPng8;
    ExportPalette colors{};
    if (IsIndexed(format)) {
        // The palette as it stands, rotated colours included.
        if (m_colors.palette.GetEntries(0, colors) == 0) {
            Message("Cannot read palette", "Error");
            return false;
        }
    }
    if (const ExportResult r = ExportPicture(format, name, m_image, m_colors.colortable, colors);
        !r) {
        const std::string path = InCurrentDirectory(name);
        Message(
            FileMessage(png ? "Cannot write PNG file" : "Cannot write BMP file", path, r.osError),
            path);
        return false;
    }
    ReportWritten(name);
    return true;
}

void CMainWindow::OnWriteDesc() {
    WriteDescTo(m_image.BaseName() + ".dsc");
}

bool CMainWindow::WriteDescTo(const std::string& name) {
    errno = 0;
    if (!WriteDescription(name, m_image, m_colors.colortable)) {
        // The writer says only that it failed: the call that failed left its reason in errno.
        const int osError = errno;
        const std::string path = InCurrentDirectory(name);
        Message(FileMessage("Cannot write description file", path, osError), path);
        return false;
    }
    ReportWritten(name);
    return true;
}

void CMainWindow::ReportWritten(const std::string& name) {
    // The image directory is a hidden folder: the line says where the file went.
    const std::string dos = name.find(':') == std::string::npos ? InCurrentDirectory(name) : name;
    SetStatusText("Wrote " + platform::HostPathOf(dos).value_or(dos));
}

void CMainWindow::OnExportAs() {
    if (!m_image.IsOpen()) {
        Message("No image is open.", "Export As");
        return;
    }
    platform::FileDialogParams p;
    p.filters = {{"PNG Pictures (*.PNG)", "*.PNG"},
                 {"BMP Pictures (*.BMP)", "*.BMP"},
                 {"Description Files (*.DSC)", "*.DSC"}};
    p.defExt = "PNG";
    p.initialDir = platform::DosPathOf(platform::PicturesDirectory());
    p.file = m_image.BaseName() + ".png";
    if (!platform::GetSaveFileName(p, this))
        return;
    // The name's extension chooses what is written; without one it is a PNG.
    auto endsWith = [&](const char* ext) {
        const std::string_view f = p.file;
        const std::string_view e = ext;
        return f.size() >= e.size() && EqualsIgnoringCase(f.substr(f.size() - e.size()), e);
    };
    if (endsWith(".dsc"))
        WriteDescTo(p.file);
    else
        WritePictureTo(!endsWith(".bmp"), p.file);
}
