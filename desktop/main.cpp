// Desktop runner: plays the host application and starts the library headless.
#include <cstdio>

int main() {
    std::printf("kqplay desktop runner\n");
    return 0;
}
