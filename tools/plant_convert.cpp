// The plant data converter: reads a "plants.pos" file and writes the plant server's
// "plant_server.data" (docs/formats/plant_server.md).
//
//   plant_convert <plants.pos> <plant_server.data>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/plant_data.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: plant_convert <plants.pos> <plant_server.data>\n");
        return 2;
    }
    // Binary mode keeps the platform from translating line ends; the converter copes with carriage
    // returns itself.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "plant_convert: cannot open %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string why;
    if (!plant_pos_convert(text.str(), &bytes, &why)) {
        std::fprintf(stderr, "plant_convert: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    // Opened only after the conversion has succeeded, because truncating destroys an existing
    // file: refused input leaves the old output as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since writing to a stream that did not open leaves it in a
    // failed state.
    if (!out) {
        std::fprintf(stderr, "plant_convert: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
