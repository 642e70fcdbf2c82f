// The model builder: writes our model and animation files. With one argument, a folder, it
// writes the demo set there (demo.psx, wave.psa, walk.psa).
#include <cstdio>
#include <string>

#include "tools/psx_builder.h"
#include "tools/psx_demo.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: psm_build <folder>   writes demo.psx, wave.psa and walk.psa there\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct { const char* name; std::vector<uint8_t> bytes; } files[] = {
        {"demo.psx", psx_demo_model()}, {"wave.psa", psx_demo_wave()}, {"walk.psa", psx_demo_walk()}};
    for (const auto& f : files) {
        const std::string path = dir + "/" + f.name;
        if (!psx_write_file(path.c_str(), f.bytes)) {
            std::fprintf(stderr, "psm_build: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
