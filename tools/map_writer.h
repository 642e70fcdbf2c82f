// Map builder: turns a height field and a list of boxes into the files of a map folder (geometry
// chunks, light maps, material list, visibility tree, collision index and sector trees) and its
// navigation grid "sector.ai", in the layouts of docs/formats/map_folder.md and sector_ai.md.
// A tool of ours: it runs outside the game and writes host files directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An axis-aligned box standing on the map, engine frame.
struct map_box_t {
    float min[3];
    float max[3];
    uint32_t matter = 2;   // collision matter of its faces
};

constexpr float map_no_water = -3.0e38f;   // a water level below any ground

// The ground under a static model the level script places (a pine's trunk, the windmill, a
// boulder), engine frame: a square round its base that the navigation closes. Not collision of
// the map: the model brings its own.
struct map_footprint_t {
    float min[2];   // x, z
    float max[2];   // x, z
};

struct map_source_t {
    uint32_t width = 0;              // samples along x [>= 2]
    uint32_t depth = 0;              // samples along z [>= 2]
    float spacing = 1.0f;            // metres between samples
    std::vector<float> heights;      // y of sample (i, j) at [j * width + i]
    std::vector<map_box_t> boxes;
    uint32_t tile_quads = 32;        // quads along each side of one terrain chunk [1, 255]
    int32_t cell_size = 64;          // edge of a collision sector, metres [>= 1]
    uint32_t terrain_matter = 1;     // collision matter of the terrain
    std::vector<uint32_t> chunk_matters;  // terrain matter per chunk, row by row (z), x fastest;
                                          //   empty: terrain_matter everywhere
    std::vector<uint32_t> quad_matters;   // terrain matter per quad, row by row (z), x fastest;
                                          //   before chunk_matters; empty: by chunk
    uint32_t lmap_size = 8;          // texels along each side of a light map [1, 256]
    float water_level = map_no_water;     // y of standing water: ground below it is under water
    std::vector<map_footprint_t> footprints;   // the level's static models: closed in the navigation
};

// One file of the folder: its name within the folder and its bytes.
struct map_file_t {
    std::string name;
    std::string bytes;
};

// Builds every file of the folder; false with a reason in *why when the source is unusable.
bool map_build(const map_source_t& source, std::vector<map_file_t>* files, std::string* why);
// What the navigation makes of one cell of a map's grid.
enum class map_nav_cell_t : uint8_t {
    open,    // type 0: every animal
    steep,   // steeper than the slope limit 0.7 somewhere: type 4, "mountain" animals only
    hole,    // under water anywhere, under a box at its centre or under a static model: no cell
};
// The navigation grid of a usable source: cells between the lines x = xs[i] and z = zs[j] over
// the height samples, at most 64 along a side; heights[j * xs.size() + i] is the y of corner
// (i, j); cells[j * (xs.size() - 1) + i] says what cell (i, j) is. Empty for an unusable source.
struct map_nav_grid_t {
    std::vector<float> xs, zs, heights;
    std::vector<map_nav_cell_t> cells;
};
map_nav_grid_t map_navigation_grid(const map_source_t& source);
// Adds the footprints of the static models a level places: placements is a level script
// (".esc", its static model server's "model_defs", "inst_look", "inst_pos", "inst_rot" and
// "inst_scale") or a plant list (".pos", docs/formats/plant_server.md); each definition's "psx"
// model, its "lod00" variant (else its first), is read below data_dir, the built data folder.
// A model's footprint is the square round its position holding its colliding parts' vertices up
// to map_footprint_height above its base, scaled; a model without colliding parts has none.
// False with a reason for a file that cannot be read or a model that is not a model file.
bool map_add_static_footprints(map_source_t* source, const std::string& data_dir, const std::string& placements,
                               std::string* why);
constexpr float map_footprint_height = 100.0f;   // units above a model's base that bar the way
// The navigation file "sector.ai" of a usable source: the cells of its navigation grid, each
// corner at its sample's height (engine frame), the steep cells of type 4, the holes left out.
map_file_t map_build_navigation(const map_source_t& source);
// Writes the files into a host folder (created when missing); false with a reason.
bool map_write_folder(const std::vector<map_file_t>& files, const std::string& folder, std::string* why);
// Reads a source description: "heights W D SPACING" and W x D heights, then "box" lines of six
// numbers (min x y z, max x y z) and optional matter. False with a reason.
bool map_read_source(const std::string& text, map_source_t* source, std::string* why);
// A gentle height field of width x depth samples (sums of sines), for tests and demo maps.
map_source_t map_rolling_source(uint32_t width, uint32_t depth, float spacing);
// The builder's named sources, in world units: "hunt" (the demo valley of the hunt area, 5120
// units square, grass (matter 1) on the low ground and dirt (matter 2) on the hilltops above
// 70 and on the rim along its edges, which rises 1200 over its outer 240 units, too steep to
// walk up after its first step; "wide" is the same field 10240 units square, its rim as high
// over the outer 240 units), "menu" (the front end's valley behind the menus, 7680 units square: a flat clearing at
// y 0 with mountains to the north and hills to the sides) and the walking-test grounds "two_matters", "steep" and "room" (800 units
// square, flat at y 0 where not said otherwise), "trophy_room" (the same floor walled in, with
// two plinths 20 high centred on (300, 400) and (500, 400)), "wet" (a pond in a basin of the
// same ground), "demo_water", the demo map's pond (a flat surface at y 6 over the demo map), and
// "range", the shooting range of the test range and the mini games (docs/formats/range_map.md).
// False for an unknown name.
bool map_named_source(const std::string& name, map_source_t* source);
