// The Help menu and the About box.
#include "app/main_window.h"
#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help.h"
#include "resources/dialogs.h"

void CMainWindow::OnHelpContents() {
    platform::ShowHelp(this, "ZELTO.HLP", platform::HelpCommand::contents);
    // Set whatever ShowHelp did, as its result is not looked at.
    m_helpused = true;
}

void CMainWindow::OnHelpOnHelp() {
    platform::ShowHelp(this, "ZELTO.HLP", platform::HelpCommand::helpOnHelp);
    m_helpused = true;
}

void CMainWindow::OnAbout() {
    platform::Dialog about(AboutBoxTemplate(), this);
    // Must stay in scope until DoModal returns: the zoom view may have hidden the cursor.
    const platform::VisibleCursor cursor;
    about.DoModal();
}
