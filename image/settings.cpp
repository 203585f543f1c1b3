/*
 * Stores the image directory and the smooth-colour switch as text in one section of a profile
 * file. Nothing is cached: each call reads or writes the profile anew. ApplyImagePathText touches
 * no file and just edits the strings it is given.
 */
#include "image/settings.h"

#include "platform/profile.h"

namespace {
constexpr const char* kIniFile = "zelto.ini";
constexpr const char* kSection = "Zelto";
constexpr std::size_t kValueBuffer = 256;
}  // namespace

ImageDirectory ReadImageSettings() {
    ImageDirectory images;
    images.drive =
        platform::GetPrivateProfileString(kSection, "imagedrv", "C:", kValueBuffer, kIniFile);
    images.dir =
        platform::GetPrivateProfileString(kSection, "imagedirs", "\\ZELTO", kValueBuffer, kIniFile);
    return images;
}

bool WriteImageSettings(const ImageDirectory& images) {
    bool ok = platform::WritePrivateProfileString(kSection, "imagedrv", images.drive, kIniFile);
    // The write stands before "&& ok" so that a failed first write does not skip the second.
    return platform::WritePrivateProfileString(kSection, "imagedirs", images.dir, kIniFile) && ok;
}

bool ReadSmoothSetting() {
    return platform::GetPrivateProfileString(kSection, "smooth", "0", kValueBuffer, kIniFile) ==
           "1";
}

bool WriteSmoothSetting(bool on) {
    return platform::WritePrivateProfileString(kSection, "smooth", on ? "1" : "0", kIniFile);
}

void ApplyImagePathText(std::string_view text, std::string& drive, std::string& dir) {
    // Cut to what a later read can return, before the backslash is dropped. "D:\PICS\" gives "D:"
    // and "\PICS"; "D:\" leaves the directory empty.
    text = text.substr(0, kValueBuffer - 1);
    auto last = text.rfind('\\');
    if (last != std::string_view::npos && last + 1 == text.size())
        text.remove_suffix(1);
    if (text.size() >= 2 && text[1] == ':') {
        drive = std::string(1, text[0]) + ":";
        dir = std::string(text.substr(2));
    } else {
        dir = std::string(text);
    }
}
