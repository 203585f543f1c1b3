// The window program's command line: its own options, Qt's, and at most one file to open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
    enum class Action { kRun, kHelp, kVersion, kUsageError };
    Action action = Action::kRun;
    std::string file;   // the file to open, as given; empty: none
    std::string error;  // kUsageError: what was wrong
};

// Arguments without the program name. Qt's own options (-platform NAME, -style=NAME, ...) are
// left for Qt; any other argument that starts with '-' is an error, never dropped.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string CommandLineUsage();

// What a file on the command line is, by its extension in either letter case.
enum class FileKind { kImage, kDescription, kColor, kPicture, kUnknown };
FileKind KindOfFile(std::string_view path);
