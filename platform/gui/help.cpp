#include "platform/gui/help.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <cctype>
#include <memory>

#include "platform/dos_path.h"
#include "platform/gui/application.h"
#include "platform/gui/internal.h"
#include "platform/program_files.h"

namespace platform {

namespace {

constexpr const char* kHelpOnHelp =
    "<html><head><title>Using Help</title></head><body>"
    "<h1>Using Help</h1>"
    "<p>The contents page lists the topics of the program's help. Click an underlined topic to "
    "read it; use the links at the end of a topic to come back to the contents.</p>"
    "<p>Keep the help window open beside the program while you work; it closes when the "
    "program ends.</p></body></html>";

std::unique_ptr<QTextBrowser>& Viewer() {
    static std::unique_ptr<QTextBrowser> viewer;
    return viewer;
}

std::string HostHelpPath(std::string_view helpFile) {
    std::string name(helpFile);
    auto dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    if (base.find_first_of("\\:/") == std::string::npos) {
        for (char& c : base)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ProgramDataDirectory() + "/" + base + ".html";
    }
    auto host = HostPathOf(base + ".html");
    return host ? *host : std::string();
}

}  // namespace

bool ShowHelp(Window* owner, std::string_view helpFile, HelpCommand command) {
    if (auto& hook = internal::GetHooks().help)
        hook(std::string(helpFile), int(command));
    auto& viewer = Viewer();
    if (command == HelpCommand::quit) {
        viewer.reset();
        return true;
    }
    if (!viewer) {
        // A window of its own, as the help engine's was: it stays while the program runs on.
        viewer = std::make_unique<QTextBrowser>();
        viewer->setOpenLinks(true);
        viewer->resize(560, 480);
        (void)owner;
    }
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
    viewer->setWindowTitle(viewer->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                             : viewer->documentTitle());
    viewer->show();
    viewer->raise();
    return true;
}

bool HelpViewerOpen() {
    return Viewer() && Viewer()->isVisible();
}

std::string HelpViewerPage() {
    return Viewer() ? Viewer()->toPlainText().toStdString() : std::string();
}

}  // namespace platform
