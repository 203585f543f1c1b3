// The help viewer: shows the program's help file (HTML we write, in place of the old help file),
// a built-in page on using help, and closes on request.
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/window.h"

namespace platform {

enum class HelpCommand { contents, helpOnHelp, quit };

// The help file is named as the program names it ("ZELTO.HLP"): a name without directory is
// found as <lower-case base>.html in the program's directory. A missing file shows a page that
// says so. Returns false only when the viewer cannot be made.
bool ShowHelp(Window* owner, std::string_view helpFile, HelpCommand command);

// The viewer's state, for tests.
bool HelpViewerOpen();
std::string HelpViewerPage();  // the document shown, as plain text

}  // namespace platform
