// A file named on the command line, used as the menu command for its kind uses a chosen file.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "app/command_line.h"
#include "app/main_window.h"
#include "interchange/png.h"
#include "platform/dos_path.h"

void CMainWindow::OpenStartFile() {
    const std::string file = std::exchange(m_startFile, {});
    switch (KindOfFile(file)) {
        case FileKind::kImage:
            OpenImageFile(file);
            return;
        case FileKind::kColor:
            OpenColorFile(file);
            return;
        case FileKind::kDescription:
            if (!RefuseWhileComputing()) {
                m_desc.descnamed = true;
                ComputeDescriptionFiles({file});
            }
            return;
        case FileKind::kPicture:
            break;
        case FileKind::kUnknown:
            return;
    }
    if (RefuseWhileComputing())
        return;
    const std::optional<std::string> text = ReadPngDescription(file);
    if (!text) {
        Message("The picture carries no Zelto description to compute", file);
        return;
    }
    // The description goes through the one reader of description files, from a file of its own
    // that lives only while the set-up reads it.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zelto-png-XXXXXX.dsc").string();
    const int fd = ::mkstemps(tmpl.data(), 4);
    const std::string dos = fd >= 0 ? platform::DosPathOf(tmpl) : std::string();
    bool written = false;
    if (fd >= 0) {
        written = ::write(fd, text->data(), text->size()) == static_cast<ssize_t>(text->size());
        written = ::close(fd) == 0 && written;
    }
    if (written && !dos.empty())
        ComputeDescriptionFiles({dos});
    else
        Message("Cannot read the picture's description", file);
    if (fd >= 0)
        std::remove(tmpl.c_str());
}
