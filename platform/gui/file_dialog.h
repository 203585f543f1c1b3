// Open and Save As dialogs over DOS paths. A confirmed dialog makes the chosen file's directory
// the current directory; an existing file is not questioned and a missing one is not refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/window.h"

namespace platform {

struct FileFilter {
    std::string description;  // "Image Files (*.ZIM)"
    std::string pattern;      // "*.ZIM"
};

struct FileDialogParams {
    std::vector<FileFilter> filters;
    int filterIndex = 1;     // 1-based
    std::string initialDir;  // DOS directory, "C:\ZELTO"
    std::string file;        // in: initial name; out: the chosen full DOS path (the first one)
    std::string defExt;      // appended to a name given without extension ("CLR")
    bool allowMultiSelect = false;  // open only

    // Out: every chosen file as a full DOS path, and the first one's name without directory.
    std::vector<std::string> files;
    std::string title;
};

// True when the user confirmed.
bool GetOpenFileName(FileDialogParams& params, Window* owner);
bool GetSaveFileName(FileDialogParams& params, Window* owner);

// The common end of both: names (typed or selected) in a DOS directory become full paths with the
// default extension where a name has none; the directory becomes current. False without names.
bool CompleteFileDialog(FileDialogParams& params, std::string_view dosDir,
                        const std::vector<std::string>& names);

}  // namespace platform
