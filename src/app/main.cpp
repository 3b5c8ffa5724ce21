#include <cstdio>

int main() {
    std::puts("cellkeep");
    return 0;
}
