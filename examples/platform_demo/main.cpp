// zelto-platform-demo: shows what the platform layer does, without the application.
#include "examples/platform_demo/demo_window.h"
#include "platform/gui/application.h"

int main(int argc, char** argv) {
    platform::Application app(argc, argv);
    demo::DemoWindow window(app);
    window.Show(platform::ShowMode::normal);
    return app.Run();
}
