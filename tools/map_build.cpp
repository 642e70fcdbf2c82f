// map_build: writes a map folder from a source description (see tools/map_writer.h), or from a
// generated rolling height field.
//   map_build SOURCE.txt FOLDER
//   map_build --rolling W D SPACING FOLDER
//   map_build --named NAME FOLDER   (hunt, wide, menu, two_matters, steep, wet, room, trophy_room, range,
//                                    demo_water: see map_named_source)
// Each form may end with "--statics DATA PLACEMENTS" (repeatable): the static models a level
// script (".esc") or a plant list (".pos") places, their models read from the built data folder
// DATA, close the navigation under them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/areas_writer.h"
#include "tools/map_writer.h"

int main(int argc, char** argv)
{
    map_source_t source;
    std::string why, folder;
    // The trailing "--statics DATA PLACEMENTS" triples, read once the source is made.
    std::vector<std::pair<std::string, std::string>> statics;
    while (argc >= 4 && std::string(argv[argc - 3]) == "--statics") {
        statics.insert(statics.begin(), {argv[argc - 2], argv[argc - 1]});
        argc -= 3;
    }
    if (argc == 6 && std::string(argv[1]) == "--rolling") {
        source = map_rolling_source(static_cast<uint32_t>(std::atoi(argv[2])), static_cast<uint32_t>(std::atoi(argv[3])),
                                    static_cast<float>(std::atof(argv[4])));
        folder = argv[5];
    } else if (argc == 4 && std::string(argv[1]) == "--named") {
        if (!map_named_source(argv[2], &source)) {
            std::fprintf(stderr, "map_build: no source named %s\n", argv[2]);
            return 1;
        }
        folder = argv[3];
    } else if (argc == 3) {
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in || !map_read_source(text.str(), &source, &why)) {
            std::fprintf(stderr, "map_build: %s: %s\n", argv[1], in ? why.c_str() : "cannot read");
            return 1;
        }
        folder = argv[2];
    } else {
        std::fprintf(stderr, "usage: map_build SOURCE.txt FOLDER | map_build --rolling W D SPACING FOLDER | "
                             "map_build --named NAME FOLDER, each [--statics DATA PLACEMENTS]...\n");
        return 2;
    }
    for (const auto& [data, placements] : statics) {
        if (!map_add_static_footprints(&source, data, placements, &why)) {
            std::fprintf(stderr, "map_build: %s\n", why.c_str());
            return 1;
        }
    }
    std::vector<map_file_t> files;
    const bool built = map_build(source, &files, &why);
    if (built) {
        files.push_back(map_build_navigation(source));
        files.push_back({"areas.ai", areas_ai_for_map(source)});
    }
    if (!built || !map_write_folder(files, folder, &why)) {
        std::fprintf(stderr, "map_build: %s\n", why.c_str());
        return 1;
    }
    std::printf("map_build: %zu files written to %s\n", files.size(), folder.c_str());
    return 0;
}
