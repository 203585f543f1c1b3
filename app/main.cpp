// zelto: the interactive Mandelbrot-set explorer.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "platform/dos_path.h"
#include "platform/gui/stop_signals.h"
#include "workflow/first_run.h"
#include "workflow/program_settings.h"

#ifndef ZELTO_VERSION
#define ZELTO_VERSION "unknown"
#endif

namespace {
// Closed by SIGINT or SIGTERM, as zelto-render reports a stop.
constexpr int kExitStopped = 130;
}  // namespace

int main(int argc, char** argv) {
    // Before Qt, so that --help and a wrong command line need no display.
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case CommandLine::Action::kHelp:
            std::cout << CommandLineUsage();
            return 0;
        case CommandLine::Action::kVersion:
            std::cout << "zelto " << ZELTO_VERSION << "\n";
            return 0;
        case CommandLine::Action::kUsageError:
            std::cerr << "zelto: " << line.error << "\nTry 'zelto --help'.\n";
            return 2;
        case CommandLine::Action::kRun:
            break;
    }
    // The file by its full path, as the drive table names it (Z: is the root).
    std::string dosFile;
    if (!line.file.empty()) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(line.file, ec);
        dosFile = platform::DosPathOf(ec ? line.file : full.lexically_normal().string());
        if (dosFile.empty()) {
            std::cerr << "zelto: " << line.file << ": no drive reaches this file\n";
            return 2;
        }
    }
    std::optional<platform::NoDisplayExit> noDisplay(std::in_place, "zelto");
    platform::Application app(argc, argv);
    noDisplay.reset();
    // zelto.ini is read here, once; the window is handed what it says.
    const ProgramSettings settings = ReadProgramSettings(ComputeUse::window);
    InstallFirstRunImages(settings.images);
    CFractalApp theApp;
    if (!theApp.InitInstance(app, settings))
        return 1;
    // Ctrl+C in the terminal or a session's SIGTERM closes the window as its close box does: the
    // running computation stops with its context saved.
    platform::CloseOnStopSignals([&theApp] {
        if (CMainWindow* w = theApp.MainWindow())
            w->OnClose();
    });
    if (!dosFile.empty())
        theApp.MainWindow()->OpenOnStart(dosFile);
    const int status = app.Run();
    return platform::StopSignalReceived() ? kExitStopped : status;
}
