// zelto: the interactive Mandelbrot-set explorer.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "workflow/first_run.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            std::puts(
                "Usage: zelto [Qt options]\n"
                "Interactive Mandelbrot-set explorer. Settings: ~/.config/zelto/zelto.ini;\n"
                "images: the image directory (default C:\\ZELTO, that is\n"
                "~/.local/share/zelto/c/ZELTO). Press F1 in the window for help.");
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::puts("zelto 1.0");
            return 0;
        }
    }
    platform::Application app(argc, argv);
    InstallFirstRunImages();
    CFractalApp theApp;
    if (!theApp.InitInstance(app))
        return 1;
    return app.Run();
}
