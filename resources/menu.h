// The menu "MainMenu" and the accelerator table "MainAccelTable".
#pragma once

#include <span>

#include "platform/gui/frame_window.h"

std::span<const platform::MenuPopupDef> MainMenu();
std::span<const platform::AccelDef> MainAccelTable();
