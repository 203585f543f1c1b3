// The image drive and directory, kept in zelto.ini.
#pragma once

#include <string>
#include <string_view>

#include "image/paths.h"

// The image drive and directory from section "Zelto" of zelto.ini (defaults "C:" and "\ZELTO",
// at most 255 characters each). Values are used as they are.
ImageDirectory ReadImageSettings();
// Writes both back; false when the file cannot be written.
bool WriteImageSettings(const ImageDirectory& images);

// The Color menu's Smooth Colors item, key "smooth" of the same section: 1 on, anything else off.
bool ReadSmoothSetting();
// False when the file cannot be written.
bool WriteSmoothSetting(bool on);

// The rule of the Set Image Path dialog: one trailing backslash is dropped; "X:rest" sets the
// drive X: and the directory rest; any other text is the directory and the drive stays.
void ApplyImagePathText(std::string_view text, std::string& drive, std::string& dir);
