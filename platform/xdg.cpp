/*
 * Works out user directories from the environment first, then from fixed places under the home
 * directory. Fallbacks are built on HomeDirectory, which never returns an empty string, so its
 * callers can look at back() unchecked. Nothing is cached, so a changed variable shows in the next
 * call.
 */
#include "platform/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {

namespace {

// Relative values are invalid by the base-directory rules and must be ignored.
std::string FromEnvironment(const char* name, const char* fallbackUnderHome) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') {
        std::string dir = v;
        // Drops trailing slashes but keeps a lone root: "/data//" becomes "/data" and "/" stays.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        return dir;
    }
    std::string home = HomeDirectory();
    if (home.back() != '/')
        home += '/';
    return home + fallbackUnderHome;
}

}  // namespace

std::string HomeDirectory() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
        return pw->pw_dir;
    }
    return "/";
}

std::string XdgDataHome() {
    return FromEnvironment("XDG_DATA_HOME", ".local/share");
}
std::string XdgConfigHome() {
    return FromEnvironment("XDG_CONFIG_HOME", ".config");
}
std::string PicturesDirectory() {
    std::string home = HomeDirectory();
    if (home.back() == '/' && home.size() > 1)
        home.pop_back();
    std::ifstream dirs(XdgConfigHome() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(dirs, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // With home "/home/u", the value "$HOME/Pics" becomes "/home/u/Pics"; substr(5) skips the
        // five characters of "$HOME".
        if (v.rfind("$HOME", 0) == 0)
            v = home + v.substr(5);
        std::error_code ec;
        // An entry that is not an existing directory is passed over, and later lines still get
        // their turn.
        if (!v.empty() && v[0] == '/' && std::filesystem::is_directory(v, ec))
            return v;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(home + "/Pictures", ec))
        return home + "/Pictures";
    return home;
}

std::string XdgStateHome() {
    return FromEnvironment("XDG_STATE_HOME", ".local/state");
}

}  // namespace platform
