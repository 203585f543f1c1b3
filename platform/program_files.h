// Where the program's own files are: found from the running executable's place, never from the
// current directory or a path read from a file. Installed, the executables are in PREFIX/bin, the
// modules in PREFIX/lib/zelto and the help and seed images in PREFIX/share/zelto; the build tree
// has the same share/zelto beside its program folders and the modules beside each executable.
#pragma once

#include <string>

namespace platform {

// The directory of the running executable, from /proc/self/exe; "" when it cannot be read.
std::string ExecutableDirectory();
// The executable's ../lib/zelto when that exists, otherwise the executable's own directory.
std::string ProgramLibraryDirectory();
// The executable's ../share/zelto when that exists, otherwise the executable's own directory.
std::string ProgramDataDirectory();

}  // namespace platform
