// Write BMP, Write PNG and Write Desc: the displayed image as a picture coloured as the screen
// shows it, and as a description file that computes it again. All go to the current directory.
#include <cerrno>

#include "app/file_messages.h"
#include "app/main_window.h"
#include "interchange/description.h"
#include "platform/dos_path.h"
#include "platform/gui/application.h"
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
    WaitCursor wait;
    if (!m_image.IsOpen()) {
        Message("No image is open.", png ? "Write PNG" : "Write BMP");
        return;
    }
    PictureFormat format = m_display.nopalette ? PictureFormat::kBmp24 : PictureFormat::kBmp8;
    if (png)
        format = m_display.nopalette ? PictureFormat::kPng24 : PictureFormat::kPng8;
    const std::string name = m_image.BaseName() + "." + PictureExtension(format);
    ExportPalette colors{};
    if (IsIndexed(format)) {
        // The palette as it stands, rotated colours included.
        if (m_colors.palette.GetEntries(0, colors) == 0) {
            Message("Cannot read palette", "Error");
            return;
        }
    }
    if (const ExportResult r = ExportPicture(format, name, m_image, m_colors.colortable, colors);
        !r) {
        const std::string path = InCurrentDirectory(name);
        Message(
            FileMessage(png ? "Cannot write PNG file" : "Cannot write BMP file", path, r.osError),
            path);
    }
}

void CMainWindow::OnWriteDesc() {
    const std::string name = m_image.BaseName() + ".dsc";
    errno = 0;
    if (!WriteDescription(name, m_image, m_colors.colortable)) {
        // The writer says only that it failed: the call that failed left its reason in errno.
        const int osError = errno;
        const std::string path = InCurrentDirectory(name);
        Message(FileMessage("Cannot write description file", path, osError), path);
    }
}
