// Provisional: defaults only. Replaced by the real store.
#include "platform/profile.h"

namespace platform {

std::string ProfilePath(std::string_view file) { return std::string(file); }
std::string GetPrivateProfileString(std::string_view, std::string_view, std::string_view def,
                                    std::size_t size, std::string_view) {
    std::string v(def);
    if (size > 0 && v.size() > size - 1) v.resize(size - 1);
    return v;
}
int GetPrivateProfileInt(std::string_view, std::string_view, int def, std::string_view) {
    return def;
}
bool WritePrivateProfileString(std::string_view, std::string_view, std::string_view,
                               std::string_view) {
    return false;
}

}  // namespace platform
