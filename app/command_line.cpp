/*
 * Turns the program's arguments into one action with at most one file, and tells a file's kind
 * from its extension. ParseCommandLine walks the arguments once: help, version and the first bad
 * option end the walk at once, while the number and kind of the files are checked only after it,
 * through KindOfFile. Qt's options are recognised just to step over them and their values, so that
 * neither is taken for a file or an error.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "image/paths.h"

namespace {

// Qt's options for every widget program, with and without a value.
constexpr std::array<std::string_view, 11> kQtValueOptions = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qmljsdebugger",
    "style",    "stylesheet",         "session",       "display", "geometry",
    "title"};
constexpr std::array<std::string_view, 5> kQtFlagOptions = {"reverse", "widgetcount", "nograb",
                                                            "dograb", "sync"};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine parsed;
    // Clears the file as well, because the kind check stores the name before it can refuse it: an
    // error result carries no file.
    auto usage = [&](std::string error) {
        parsed.action = CommandLine::Action::kUsageError;
        parsed.error = std::move(error);
        parsed.file.clear();
        return parsed;
    };
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to be an option and counts as a file name, as does whatever
        // follows "--".
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            parsed.action = CommandLine::Action::kHelp;
            return parsed;
        }
        if (a == "--version") {
            parsed.action = CommandLine::Action::kVersion;
            return parsed;
        }
        // One dash or two make no difference: -style=NAME and --style=NAME both give the name
        // "style". Without a '=' the name is the whole body, so equal sizes mean that no value was
        // attached.
        const std::string_view body = std::string_view(a).substr(a[1] == '-' ? 2 : 1);
        const std::string_view name = body.substr(0, body.find('='));
        const bool hasValue = name.size() != body.size();
        if (std::find(kQtValueOptions.begin(), kQtValueOptions.end(), name) !=
            kQtValueOptions.end()) {
            // The increment runs only when no '=' gave the value, and skips the next argument:
            // "-platform xcb A.ZIM" leaves A.ZIM as the one file. As the last argument, the option
            // has no value to skip and is an error.
            if (!hasValue && ++i >= args.size())
                return usage("option " + a + " needs a value");
            continue;
        }
        // A flag given a value, such as -sync=1, is not matched here and ends as an unknown
        // option.
        if (!hasValue &&
            std::find(kQtFlagOptions.begin(), kQtFlagOptions.end(), name) != kQtFlagOptions.end())
            continue;
        return usage("unknown option " + a);
    }
    if (files.size() > 1)
        return usage("one file at a time, not " + std::to_string(files.size()));
    if (!files.empty()) {
        parsed.file = files.front();
        if (KindOfFile(parsed.file) == FileKind::kUnknown) {
            return usage("cannot open " + parsed.file +
                         ": Zelto opens .ZIM images, .DSC descriptions, .CLR colour tables and "
                         ".png pictures it wrote");
        }
    }
    return parsed;
}

std::string CommandLineUsage() {
    return "Usage: zelto [Qt options] [FILE]\n"
           "Interactive Mandelbrot-set explorer. Opens MAIN.ZIM of the image directory, then "
           "FILE:\n"
           "  NAME.ZIM   an image, opened with its colours as Open Image does\n"
           "  NAME.DSC   a description, computed as Compute Description does\n"
           "  NAME.CLR   a colour table, applied to the image shown as Open Color does\n"
           "  NAME.png   a picture Zelto wrote: the description it carries is computed\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help\n"
           "      --version  show the version\n"
           "Qt's options (-platform NAME, -display DISPLAY, ...) are passed to Qt.\n"
           "\n"
           "Settings: ~/.config/zelto/zelto.ini; images: the image directory (default C:\\ZELTO,\n"
           "that is ~/.local/share/zelto/c/ZELTO), which is also where Write BMP, Write PNG and\n"
           "Write Desc put their files. Press F1 in the window for help.\n"
           "Exit status: 0 closed, 1 the display cannot be used, 2 usage error.\n";
}

FileKind KindOfFile(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    // Only the part after the last slash is searched, so the dot in "my.zim/picture" does not make
    // an extension.
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos)
        return FileKind::kUnknown;
    const std::string_view ext = base.substr(dot + 1);
    if (EqualsIgnoringCase(ext, theImageExt))
        return FileKind::kImage;
    if (EqualsIgnoringCase(ext, "DSC"))
        return FileKind::kDescription;
    if (EqualsIgnoringCase(ext, theColorExt))
        return FileKind::kColor;
    if (EqualsIgnoringCase(ext, "PNG"))
        return FileKind::kPicture;
    return FileKind::kUnknown;
}
