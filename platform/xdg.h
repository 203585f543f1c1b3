// Base directories of the XDG base-directory rules, with their usual fallbacks.
#pragma once

#include <string>

namespace platform {

// $HOME, or the user's entry in the password database when HOME is unset, or "/".
std::string HomeDirectory();
// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or not an absolute path.
std::string XdgDataHome();
// $XDG_CONFIG_HOME, or ~/.config likewise.
std::string XdgConfigHome();
// $XDG_STATE_HOME, or ~/.local/state likewise.
std::string XdgStateHome();
// The user's pictures directory: XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/Pictures when it exists, else the home directory.
std::string PicturesDirectory();

}  // namespace platform
