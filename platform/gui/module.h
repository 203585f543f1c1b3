// Loadable modules by their old library names. "MUSCROLL.DLL" is libmuscroll.so, loaded only from
// the program's own library directory (never the current or an image directory). Loading attaches
// the module, which registers its control classes; freeing the last reference detaches it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A handle at or above 32, or an error below 32.
using ModuleHandle = std::uintptr_t;
inline constexpr ModuleHandle kModuleNotFound = 2;
inline constexpr ModuleHandle kModuleBadFormat = 11;

// "MUSCROLL.DLL" -> "libmuscroll.so"; any name with a directory gives "" (refused).
std::string ModuleFileName(std::string_view name);

ModuleHandle LoadModule(std::string_view name);
// False for a handle that is not loaded.
bool FreeModule(ModuleHandle handle);

// The directory modules come from: the program's library directory (program_files.h), unless a
// test points elsewhere.
std::string ModuleDirectory();
void SetModuleDirectoryForTesting(std::string dir);

}  // namespace platform
