/*
 * Turns an old library name into a path in one directory, opens that library and hands it a table
 * of host functions with which it registers its control classes. A record per handle holds the
 * library, its path and a reference count, and loading the same path again only raises the count.
 * The last FreeModule undoes the steps in reverse: detach, close, forget.
 */
#include "platform/gui/module.h"

#include <dlfcn.h>

#include <cctype>
#include <filesystem>
#include <map>

#include "platform/gui/application.h"
#include "platform/gui/control_class.h"
#include "platform/program_files.h"

namespace platform {

namespace {

struct Loaded {
    void* lib = nullptr;
    std::string path;
    int refs = 0;
};

std::map<ModuleHandle, Loaded>& Modules() {
    static std::map<ModuleHandle, Loaded> modules;
    return modules;
}

std::string& DirectoryOverride() {
    static std::string dir;
    return dir;
}

bool HostRegister(const ControlClass* cls) {
    return RegisterControlClass(cls);
}
void HostUnregister(const char* name) {
    UnregisterControlClass(name);
}

// Modules receive the address of this table and may keep it after attaching, which needs it to
// live as long as the program.
const ModuleHostApi kHost{kModuleHostApiVersion, HostRegister, HostUnregister, SendScrollMessage};

// Starts well above 32, as smaller values are error codes. It only counts up, and a freed handle
// is not given out again.
ModuleHandle g_nextHandle = 0x100;

}  // namespace

std::string ModuleFileName(std::string_view name) {
    // A separator or drive colon could lead out of the module directory.
    if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos)
        return {};
    std::string base(name);
    auto dot = base.find_last_of('.');
    if (dot != std::string::npos) {
        std::string ext = base.substr(dot + 1);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Other extensions stay part of the name: "A.B.DLL" gives "liba.b.so", but "A.DRV" gives
        // "liba.drv.so".
        if (ext == "dll")
            base.resize(dot);
    }
    for (char& c : base)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (base.empty())
        return {};
    return "lib" + base + ".so";
}

std::string ModuleDirectory() {
    return DirectoryOverride().empty() ? ProgramLibraryDirectory() : DirectoryOverride();
}

void SetModuleDirectoryForTesting(std::string dir) {
    DirectoryOverride() = std::move(dir);
}

ModuleHandle LoadModule(std::string_view name) {
    std::string file = ModuleFileName(name);
    if (file.empty())
        return kModuleNotFound;
    std::string dir = ModuleDirectory();
    if (dir.empty())
        return kModuleNotFound;
    std::string path = dir + "/" + file;
    for (auto& [handle, m] : Modules()) {
        if (m.path == path) {
            ++m.refs;
            return handle;
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return kModuleNotFound;
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // module's symbols from satisfying those of other libraries.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return kModuleBadFormat;
    auto attach = reinterpret_cast<ModuleAttachFn>(dlsym(lib, kModuleAttachName));
    // A missing entry point and a nonzero result both count as refusal. No record exists yet, and
    // closing the library is the whole cleanup.
    if (!attach || attach(&kHost) != 0) {
        dlclose(lib);
        return kModuleBadFormat;
    }
    ModuleHandle handle = g_nextHandle++;
    Modules()[handle] = Loaded{lib, path, 1};
    return handle;
}

bool FreeModule(ModuleHandle handle) {
    auto it = Modules().find(handle);
    if (it == Modules().end())
        return false;
    if (--it->second.refs > 0)
        return true;
    // Must run before dlclose, which may unmap the module's code. A module without a detach
    // function is simply closed.
    if (auto detach = reinterpret_cast<ModuleDetachFn>(dlsym(it->second.lib, kModuleDetachName)))
        detach(&kHost);
    dlclose(it->second.lib);
    Modules().erase(it);
    return true;
}

}  // namespace platform
