#include <cstdio>

int main() {
    std::puts("zelto-render: the batch renderer is not built yet.");
    return 0;
}
