#include "platform/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// Relative values are invalid by the base-directory rules and must be ignored.
std::string FromEnvironment(const char* name, const char* fallbackUnderHome) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') {
        std::string dir = v;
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
std::string XdgStateHome() {
    return FromEnvironment("XDG_STATE_HOME", ".local/state");
}

}  // namespace platform
