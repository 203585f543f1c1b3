// The interface between dialogs and control classes that live in loadable modules. A module
// registers its classes when it is attached and removes them when it is detached; a dialog
// creates a control of a registered class for every template entry that names it.
#pragma once

#include <cstdint>

#include "platform/gui/window.h"

class QWidget;

namespace platform {

class CustomControl {
  public:
    virtual ~CustomControl() = default;
    virtual QWidget* Widget() = 0;
    virtual long Message(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

struct ControlCreate {
    QWidget* parent = nullptr;
    int id = 0;
    unsigned style = 0;
    const char* text = "";
};

struct ControlClass {
    const char* name;
    CustomControl* (*create)(const ControlCreate& params);
};

// What the program gives a module when it attaches it.
struct ModuleHostApi {
    int version;
    bool (*registerClass)(const ControlClass* cls);
    void (*unregisterClass)(const char* name);
    // Sends a scroll message (vertical: WM_VSCROLL, else WM_HSCROLL) with a code to a window.
    void (*sendScroll)(WindowHandle target, bool vertical, int code);
};

inline constexpr int kModuleHostApiVersion = 1;

// Entry points a module exports (extern "C"); attach returns 0 on success.
using ModuleAttachFn = int (*)(const ModuleHostApi* host);
using ModuleDetachFn = void (*)(const ModuleHostApi* host);
inline constexpr const char* kModuleAttachName = "zelto_module_attach";
inline constexpr const char* kModuleDetachName = "zelto_module_detach";

// Class names compare without case.
bool RegisterControlClass(const ControlClass* cls);
void UnregisterControlClass(const char* name);
const ControlClass* FindControlClass(const char* name);

// The host side of sendScroll: reaches an edit subclassed by a dialog.
void SendScrollMessage(WindowHandle target, bool vertical, int code);

}  // namespace platform
