// Bookmarks: description files under $XDG_DATA_HOME/zelto/bookmarks, one per bookmark, named
// after it, so that zelto-render computes them as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The host directory of the bookmark files.
std::string BookmarkDirectory();
// 1 to 40 letters, digits, blanks, '_', '-' or '.', not starting with '.' or a blank: a name
// that is a plain file name everywhere.
bool IsBookmarkName(std::string_view name);
// The host path of a bookmark's description file: the program's own data, reached by no drive.
std::string BookmarkPath(std::string_view name);
// The bookmarks there are, by name, sorted.
std::vector<std::string> BookmarkNames();
