#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s info|formats\n", argv[0]);
        return 2;
    }
    std::printf("%s: not implemented yet\n", argv[1]);
    return 0;
}
