// texture_make: draws the game's textures from code (noise, gradients and shapes) and writes
// each as a PNG file with its texture object under <data folder>/textures/.
//
//   texture_make <data folder>
#include <cstdio>
#include <string>

#include "tools/texture_writer.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: texture_make <data folder>\n");
        return 1;
    }
    std::string why;
    if (!texture_write_all(argv[1], &why)) {
        std::fprintf(stderr, "texture_make: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
