/*
 * Runs the Open and Save As dialogs on host directories while callers see DOS paths. Both entry
 * points go through one routine, which finds a start directory, lets an installed hook answer in
 * place of the user, and otherwise shows a Qt dialog. Either way the directory and names end in
 * CompleteFileDialog, which builds the full paths, fills the output fields and changes the current
 * directory. A cancelled dialog leaves the current directory and the initial file name as they
 * were.
 */
#include "platform/gui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>
#include <algorithm>
#include <optional>

#include "platform/dos_path.h"
#include "platform/gui/application.h"
#include "platform/gui/internal.h"
#include "platform/gui/message_box.h"

namespace platform {

namespace {

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), int(s.size()));
}

// Cuts at a colon or either slash, so "C:A.ZIM" and "C:\ZELTO\A.ZIM" both give "A.ZIM". A path
// without any of them is returned whole.
std::string NamePart(std::string_view path) {
    auto cut = path.find_last_of("\\:/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string DirPart(std::string_view path) {
    auto cut = path.find_last_of('\\');
    if (cut == std::string_view::npos)
        return {};
    // "C:\" keeps its backslash; "C:\ZELTO\A.ZIM" gives "C:\ZELTO".
    if (cut == 2 && path.size() > 1 && path[1] == ':')
        return std::string(path.substr(0, 3));
    return std::string(path.substr(0, cut));
}

// "C:A.ZIM" does not count as absolute, since the third character has to be a backslash.
bool IsAbsoluteDos(std::string_view p) {
    return p.size() >= 3 && p[1] == ':' && p[2] == '\\';
}

// The directory the dialog opens in: the initial one, or where it is missing (which the user is
// told), the nearest directory above it that exists.
std::optional<std::string> StartDirectory(const FileDialogParams& params, Window* owner,
                                          bool open) {
    const std::string dos = params.initialDir.empty() ? CurrentDirectory() : params.initialDir;
    std::optional<std::string> host = HostPathOf(dos);
    // Without a host path there is nothing to climb from; the Qt dialog then opens in its own
    // default directory.
    if (!host)
        return std::nullopt;
    if (QFileInfo(Latin1(*host)).isDir())
        return host;
    MessageBox(owner, "The directory " + dos.substr(0, 300) + " does not exist.",
               open ? "Open" : "Save As");
    QString up = QDir::cleanPath(Latin1(*host));
    // Climbs one level at a time: if only /a exists, /a/b/c takes two steps. At the root the
    // parent equals the path itself, which ends the loop.
    while (!QFileInfo(up).isDir()) {
        const QString parent = QFileInfo(up).path();
        if (parent == up)
            return std::nullopt;
        up = parent;
    }
    return up.toStdString();
}

bool Run(FileDialogParams& params, Window* owner, bool open) {
    // Cleared before any return, so a cancelled dialog leaves no results from an earlier one.
    params.files.clear();
    params.title.clear();
    bool multi = open && params.allowMultiSelect;
    // Worked out before the hook is asked, so the message about a missing directory comes with a
    // hook as well.
    const std::optional<std::string> startDir = StartDirectory(params, owner, open);
    Application::ModalScope modal;
    if (auto& hook = internal::GetHooks().fileDialog) {
        internal::FileDialogAnswer answer;
        // A hook that returns false declines to answer, and the Qt dialog below is shown after
        // all.
        if (hook(params, open, answer)) {
            if (!answer.ok)
                return false;
            std::string dir = answer.directory.empty() ? params.initialDir : answer.directory;
            return CompleteFileDialog(params, dir, answer.names);
        }
    }

    QFileDialog dlg(owner ? owner->Widget() : nullptr);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // AnyFile also accepts a name whose file does not exist, when opening a single file as well as
    // when saving.
    dlg.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    QStringList filters;
    for (const FileFilter& f : params.filters) {
        // Host names are case-sensitive; the old patterns were not.
        QString pattern = Latin1(f.pattern);
        // A description "Images" with the pattern "*.ZIM" becomes "Images (*.ZIM *.zim)"; Qt takes
        // its patterns from the parentheses.
        filters
            << QStringLiteral("%1 (%2 %3)").arg(Latin1(f.description), pattern, pattern.toLower());
    }
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // Turns the 1-based index into a list position and keeps it in range: with three filters,
        // 0 selects the first and 9 the last.
        int index = std::clamp(params.filterIndex, 1, int(filters.size())) - 1;
        dlg.selectNameFilter(filters[index]);
    }
    if (startDir)
        dlg.setDirectory(Latin1(*startDir));
    if (!params.file.empty())
        dlg.selectFile(Latin1(NamePart(params.file)));
    // The list with its columns (name, size, type, date), all of them in view.
    dlg.setViewMode(QFileDialog::Detail);
    if (auto* list = dlg.findChild<QTreeView*>()) {
        // Size, type and date as wide as what they show; the name takes the rest.
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int i = 1; i < header->count(); ++i)
            header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
    QSize size = dlg.sizeHint().expandedTo(QSize(800, 500));
    QWidget* near = owner ? owner->Widget() : nullptr;
    // The wished size of at least 800 by 500 gives way to a smaller screen.
    if (const std::optional<QRect> free = internal::FreeScreenArea(near))
        size = size.boundedTo(free->size());
    dlg.resize(size);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty())
        return false;
    // The directory of the first file stands for all of them, so below only the bare names are
    // collected.
    std::string dir = DosPathOf(QFileInfo(chosen.front()).absolutePath().toStdString());
    std::vector<std::string> names;
    for (const QString& c : chosen)
        names.push_back(QFileInfo(c).fileName().toStdString());
    return CompleteFileDialog(params, dir, names);
}

}  // namespace

bool CompleteFileDialog(FileDialogParams& params, std::string_view dosDir,
                        const std::vector<std::string>& names) {
    // Cleared here too, because this function can be called without going through Run.
    params.files.clear();
    params.title.clear();
    std::string dir(dosDir);
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        std::string full;
        // A typed absolute path overrides the dialog's directory; other names are joined to it
        // with exactly one added backslash where it lacks one.
        if (IsAbsoluteDos(name)) {
            full = name;
        } else {
            full = dir;
            if (!full.empty() && full.back() != '\\')
                full += '\\';
            full += name;
        }
        // Only the name part is searched for a dot, so with "CLR" as default "C:\A.B\PIC" becomes
        // "C:\A.B\PIC.CLR". A name ending in a dot, such as "PIC.", counts as having an extension
        // and stays.
        if (!params.defExt.empty() && NamePart(full).find('.') == std::string::npos)
            full += "." + params.defExt;
        params.files.push_back(full);
    }
    // With no names, or only empty ones, file and the current directory are still untouched at
    // this point.
    if (params.files.empty())
        return false;
    params.file = params.files.front();
    params.title = NamePart(params.file);
    // Taken from the finished path and not from dosDir, so a typed absolute name makes its own
    // directory current.
    SetCurrentDirectory(DirPart(params.file));
    return true;
}

bool GetOpenFileName(FileDialogParams& params, Window* owner) {
    return Run(params, owner, true);
}
bool GetSaveFileName(FileDialogParams& params, Window* owner) {
    return Run(params, owner, false);
}

}  // namespace platform
