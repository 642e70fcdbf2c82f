// map_build: writes a map folder from a source description (see tools/map_writer.h), or from a
// generated rolling height field.
//   map_build SOURCE.txt FOLDER
//   map_build --rolling W D SPACING FOLDER
//   map_build --named NAME FOLDER   (hunt, wide, menu, two_matters, steep, wet, room, trophy_room, range,
//                                    demo_water: see map_named_source)
// Each form may end with options of three words, each repeatable but "--picture":
//   --statics DATA PLACEMENTS   the static models a level script (".esc") or a plant list (".pos")
//                               places, their models read from the built data folder DATA: the
//                               navigation is closed under them and the picture draws them
//   --marks DATA PLACEMENTS     what a level places that the picture draws and the navigation
//                               leaves open
//   --picture SIDE PATH         writes the area's map picture of SIDE x SIDE texels into the
//                               folder ("map.png" and "map.tobj", tools/map_picture.h), PATH being
//                               the folder's path in the data folder ("/maps/demo_hunt")
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/areas_writer.h"
#include "tools/map_picture.h"
#include "tools/map_writer.h"

namespace {

// One trailing option: its name and its two words.
struct option_t {
    std::string name, first, second;
};

}  // namespace

int main(int argc, char** argv)
{
    map_source_t source;
    std::string why, folder;
    // The trailing options, in their order, read once the source is made.
    std::vector<option_t> options;
    while (argc >= 4) {
        const std::string name = argv[argc - 3];
        if (name != "--statics" && name != "--marks" && name != "--picture") break;
        options.insert(options.begin(), {name, argv[argc - 2], argv[argc - 1]});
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
                             "map_build --named NAME FOLDER, each [--statics DATA PLACEMENTS]... "
                             "[--marks DATA PLACEMENTS]... [--picture SIDE PATH]\n");
        return 2;
    }
    const option_t* picture = nullptr;
    for (const option_t& o : options) {
        if (o.name != "--picture") continue;
        const int side = std::atoi(o.first.c_str());
        if (picture || side < 16 || side > 4096 || (side & (side - 1)) != 0 || o.second.empty() || o.second[0] != '/') {
            std::fprintf(stderr, "map_build: --picture %s %s: one picture, a side that is a power of two in [16, 4096] "
                                 "and the folder's path in the data folder\n", o.first.c_str(), o.second.c_str());
            return 2;
        }
        picture = &o;
    }
    // The placements close the navigation (statics) and are drawn on the picture (both kinds).
    std::vector<map_mark_t> marks;
    for (const option_t& o : options) {
        if (o.name == "--picture") continue;
        std::vector<map_placement_t> placements;
        if ((o.name == "--statics" && !map_add_static_footprints(&source, o.first, o.second, &why)) ||
            (picture && (!map_read_placements(o.second, &placements, &why) || !map_marks_of(o.first, placements, &marks, &why)))) {
            std::fprintf(stderr, "map_build: %s\n", why.c_str());
            return 1;
        }
    }
    std::vector<map_file_t> files;
    bool built = map_build(source, &files, &why);
    if (built) {
        files.push_back(map_build_navigation(source));
        files.push_back({"areas.ai", areas_ai_for_map(source)});
        if (picture) built = map_picture_files(source, marks, std::atoi(picture->first.c_str()), picture->second, &files, &why);
    }
    if (!built || !map_write_folder(files, folder, &why)) {
        std::fprintf(stderr, "map_build: %s\n", why.c_str());
        return 1;
    }
    std::printf("map_build: %zu files written to %s\n", files.size(), folder.c_str());
    return 0;
}
