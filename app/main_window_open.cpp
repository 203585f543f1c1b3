// A file named on the command line, used as the menu command for its kind uses a chosen file.
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/main_window.h"
#include "interchange/png.h"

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
            if (!RefuseWhileComputing())
                QueueDescriptions({SetupRequest::Description(file, true)});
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
    // A text chunk ends nowhere but at its length: a NUL inside is no line end of a text file
    // but a sign that the chunk holds something else.
    if (text->find('\0') != std::string::npos) {
        Message("The picture's description holds a NUL byte: it is no Zelto description", file);
        return;
    }
    // The description goes through the one reader of description files, from memory.
    QueueDescriptions({SetupRequest::DescriptionText(file, *text)});
}
