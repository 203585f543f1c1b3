/*
 * Keeps at most one help window and fills it from an HTML file or from a built-in page. ShowHelp
 * first reports the request to the hook, then either drops the window or creates it when needed,
 * places it if it is hidden, loads the page and takes the title from it. Closing the window only
 * hides it, so its object and last page remain until a quit request.
 */
#include "platform/gui/help.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/dos_path.h"
#include "platform/gui/application.h"
#include "platform/gui/internal.h"
#include "platform/program_files.h"

namespace platform {

namespace {

// Compiled in, so this page needs no file. It is read as Latin-1, so keep the text within that
// set.
constexpr const char* kHelpOnHelp =
    "<html><head><title>Using Help</title></head><body>"
    "<h1>Using Help</h1>"
    "<p>The help window shows the program's help, one page with a list of topics at its top "
    "(Help Contents, F1 in the program). Click a topic to go to it; the Contents link after "
    "each topic brings you back to the list.</p>"
    "<p>Alt+Left goes back to where you were, Alt+Right forward again. The mouse wheel, the "
    "scroll bar and the Page Up and Page Down keys scroll the page.</p>"
    "<p>Esc closes the help window. It opens beside the program's window, stays open while you "
    "work, and closes when the program ends.</p></body></html>";

// The help window: Esc closes it, as it closes a dialog.
class HelpBrowser : public QTextBrowser {
  protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Esc with a modifier held goes on to the text browser.
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QTextBrowser::keyPressEvent(e);
    }
};

// Beside the owner: to its right where the screen has room, else to its left, else as near as
// the screen allows.
void PlaceBeside(QWidget& viewer, QWidget* owner) {
    if (!owner)
        return;
    const std::optional<QRect> area = internal::FreeScreenArea(owner);
    if (!area)
        return;
    const QRect free = *area;
    const QRect o = owner->frameGeometry();
    const QSize size = viewer.frameGeometry().size();
    // QRect::right() is the last column inside, hence the + 1. On a free area 1920 wide, an owner
    // at 700 to 1499 leaves no room for 560 columns at 1500, so the viewer goes to 700 - 560 =
    // 140.
    int x = o.right() + 1;
    if (x + size.width() > free.right() + 1)
        x = o.left() - size.width() >= free.left() ? o.left() - size.width()
                                                   : free.right() + 1 - size.width();
    // A viewer wider than the area starts at its left edge. Only the height is taken from
    // ClampOnto, to line up with the owner's top.
    viewer.move(std::max(free.left(), x), internal::ClampOnto(o.topLeft(), size, free).y());
}

// Returns the pointer itself by reference, so that ShowHelp can fill and reset it.
std::unique_ptr<QTextBrowser>& Viewer() {
    static std::unique_ptr<QTextBrowser> viewer;
    return viewer;
}

std::string HostHelpPath(std::string_view helpFile) {
    std::string name(helpFile);
    auto dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    // A bare name is looked up beside the program; a name with a drive or directory is translated
    // as a DOS path.
    if (base.find_first_of("\\:/") == std::string::npos) {
        for (char& c : base)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ProgramDataDirectory() + "/" + base + ".html";
    }
    // An empty result means no host path was found, and ShowHelp then shows its page for a missing
    // file.
    auto host = HostPathOf(base + ".html");
    return host ? *host : std::string();
}

}  // namespace

bool ShowHelp(Window* owner, std::string_view helpFile, HelpCommand command) {
    // The hook only observes: the request is carried out afterwards in any case.
    if (auto& hook = internal::GetHooks().help)
        hook(std::string(helpFile), int(command));
    auto& viewer = Viewer();
    // Handled before the creation below, so that quitting never opens a window.
    if (command == HelpCommand::quit) {
        viewer.reset();
        return true;
    }
    if (!viewer) {
        // A window of its own, as the help engine's was: it stays while the program runs on.
        viewer = std::make_unique<HelpBrowser>();
        viewer->setOpenLinks(true);
        viewer->resize(560, 480);
    }
    // Where the user put it while it shows; beside the owner each time it opens.
    if (!viewer->isVisible())
        PlaceBeside(*viewer, owner ? owner->Widget() : nullptr);
    if (command == HelpCommand::contents) {
        std::string path = HostHelpPath(helpFile);
        if (!path.empty() && QFileInfo::exists(QString::fromStdString(path))) {
            viewer->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        } else {
            viewer->setHtml(QStringLiteral("<html><body><p>Cannot find the help file %1.</p>"
                                           "</body></html>")
                                .arg(QString::fromLatin1(helpFile.data(), int(helpFile.size()))));
        }
    } else {
        viewer->setHtml(QString::fromLatin1(kHelpOnHelp));
    }
    // Read after the page is loaded, since the title comes from the document.
    viewer->setWindowTitle(viewer->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                             : viewer->documentTitle());
    viewer->show();
    viewer->raise();
    return true;
}

// False for a closed viewer too, although HelpViewerPage still returns its text.
bool HelpViewerOpen() {
    return Viewer() && Viewer()->isVisible();
}

std::string HelpViewerPage() {
    return Viewer() ? Viewer()->toPlainText().toStdString() : std::string();
}

}  // namespace platform
