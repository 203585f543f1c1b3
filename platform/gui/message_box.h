// Message boxes and the beep (MessageBeep is in application.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/gui/window.h"

namespace platform {

enum class MbButtons { ok, okCancel, yesNo };

// The default caption when none is given, as the old system chose it.
inline constexpr std::string_view kDefaultCaption = "Error";

// Shows a modal message box owned by `owner` (may be null) and returns kIdOk or kIdCancel
// (kIdYes or kIdNo for a yes/no box, whose Esc answers No).
// systemModal is for reports after which the program ends (assertion failures).
int MessageBox(Window* owner, std::string_view text,
               std::optional<std::string_view> caption = std::nullopt,
               MbButtons buttons = MbButtons::ok, bool systemModal = false);

}  // namespace platform
