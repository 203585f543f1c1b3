// The help window: beside the main window, Esc closes it, its contents reach every topic, and it
// tells how to watch a computation and where exports go.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextTable>
#include <fstream>
#include <set>

#include "app/app_fixture.h"
#include "platform/gui/help.h"
#include "platform/program_files.h"

using namespace app_testing;

namespace {

// Finds the help window through Qt's list of top-level widgets, since the help interface used here
// hands out no pointer. Null when no text browser is open.
QTextBrowser* Viewer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QTextBrowser*>(w))
            return b;
    }
    return nullptr;
}

// Collects the first capture group of each match, so the pattern needs one group in parentheses.
// Repeated matches collapse into one entry.
std::set<std::string> Matches(const std::string& text, const char* pattern) {
    std::set<std::string> out;
    auto it =
        QRegularExpression(QString::fromLatin1(pattern)).globalMatch(QString::fromStdString(text));
    while (it.hasNext())
        out.insert(it.next().captured(1).toStdString());
    return out;
}

}  // namespace

TEST_F(AppTest, HelpOpensBesideTheWindowAndEscClosesIt) {
    // A small main window leaves room on the screen for the help beside it.
    Start(200, 150);
    StartUp();
    driver.PressKey(*win, platform::Key::f1);
    ASSERT_TRUE(platform::HelpViewerOpen());
    QTextBrowser* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    // The frame geometry includes title bar and borders, so the frames themselves must not
    // overlap; edges that merely touch pass.
    const QRect main = win->Widget()->frameGeometry();
    EXPECT_FALSE(viewer->frameGeometry().intersects(main))
        << "help at " << viewer->x() << "," << viewer->y() << "; window at " << main.x() << ","
        << main.y() << " " << main.width() << "x" << main.height();
    const std::string page = platform::HelpViewerPage();
    EXPECT_NE(page.find("View > Compute"), std::string::npos);
    EXPECT_NE(page.find("current directory"), std::string::npos);

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the viewer, so the test does not depend on keyboard focus. sendEvent
    // returns after the key is handled, and the viewer pointer is not used after this.
    QCoreApplication::sendEvent(viewer, &esc);
    EXPECT_FALSE(platform::HelpViewerOpen());
    // Help on Help tells of the keys the window has.
    ASSERT_TRUE(driver.ChooseMenu(*win, IDM_HELPONHELP));
    EXPECT_TRUE(platform::HelpViewerOpen());
    EXPECT_NE(platform::HelpViewerPage().find("Esc closes"), std::string::npos);
    EXPECT_NE(platform::HelpViewerPage().find("Alt+Left"), std::string::npos);
    // Closes the help so that it does not stay open into a later test.
    platform::ShowHelp(win.get(), "ZELTO.HLP", platform::HelpCommand::quit);
}

TEST(HelpText, ContentsLinkToEveryTopicAndEveryLinkLands) {
    std::ifstream in(platform::ExecutableDirectory() + "/zelto.html");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A page that could not be read gives an empty text, and the loops below would then pass
    // without checking anything.
    ASSERT_FALSE(text.empty());
    std::set<std::string> topics = Matches(text, "<h2 id=\"([^\"]+)\"");
    // The contents heading is where the links start from, so it needs no link to itself.
    topics.erase("contents");
    const std::set<std::string> links = Matches(text, "href=\"#([^\"]+)\"");
    EXPECT_GE(topics.size(), 5u);
    for (const std::string& t : topics)
        EXPECT_TRUE(links.count(t)) << "the contents do not link to " << t;
    // Any id will do as a target here, not just those of h2 headings.
    const std::set<std::string> anchors = Matches(text, "id=\"([^\"]+)\"");
    for (const std::string& l : links)
        EXPECT_TRUE(anchors.count(l)) << "a link to #" << l << " lands nowhere";
}

TEST(HelpText, KeysStandApartFromWhatTheyDo) {
    std::ifstream in(platform::ExecutableDirectory() + "/zelto.html");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(text));
    // A fixed width makes the layout, and so the positions measured below, independent of any
    // window.
    doc.setTextWidth(600);
    QTextTable* keys = nullptr;
    // The key table is recognised by F1 in its first cell. currentTable is null for a block
    // outside a table, and the walk stops at the first match.
    for (QTextBlock b = doc.begin(); b.isValid() && !keys; b = b.next()) {
        QTextTable* t = QTextCursor(b).currentTable();
        if (t && t->cellAt(0, 0).firstCursorPosition().block().text() == "F1")
            keys = t;
    }
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->columns(), 2);
    const int space = QFontMetrics(doc.defaultFont()).horizontalAdvance(' ');
    for (int r = 0; r < keys->rows(); ++r) {
        const QTextBlock key = keys->cellAt(r, 0).firstCursorPosition().block();
        const QTextBlock what = keys->cellAt(r, 1).firstCursorPosition().block();
        // The end of the key's text, not of its column: left edge plus the natural width of its
        // first line. A key starting at 10 and 40 wide ends at 50, so with a space of 4 its
        // description must start at 54 or later.
        const qreal keyEnd = doc.documentLayout()->blockBoundingRect(key).left() +
                             key.layout()->lineAt(0).naturalTextWidth();
        const qreal whatStart = doc.documentLayout()->blockBoundingRect(what).left();
        EXPECT_GE(whatStart - keyEnd, space) << key.text().toStdString();
    }
}
