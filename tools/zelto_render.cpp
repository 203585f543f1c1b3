// zelto-render: the headless batch renderer (tools/render.h).
#include <string>
#include <vector>

#include "tools/render.h"

int main(int argc, char** argv) {
    return RenderMain(std::vector<std::string>(argv + 1, argv + argc));
}
