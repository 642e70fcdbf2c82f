// An area's map as a hunter's paper map shows it, drawn by the map builder from the ground it
// builds and from what the level places on it (docs/formats/map_folder.md, "The map picture").
// The picture covers the builder's whole field, the window the area's "map_lim" names in
// "/defs/game.def": north (the smaller z) along its top edge and east (the larger x) along its
// right one, as the compass names them. The map screens, the free hunt's start map, the editor's
// overview and the paper in the hunter's hands show it.
//
// The legend, bottom to top: the meadows pale green, open ground (dirt, sand, gravel: the
// hilltops) tan, ground too steep to walk (the rim that walls a valley in) grey and hatched with
// a dark line along its foot, water blue with a darker shore; a brown height line every 10 units
// of height on the walkable ground, every fifth one bolder; woods (three or more trees standing
// within 11 m of each other) dark green with their trees' crowns marked inside and a darker
// edge, a single tree a dark green disc, a rock a grey stone, a wall (a box of the map) black, a
// building (a hide) red with its front, the side its model faces, drawn dark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/map_placements.h"
#include "tools/map_writer.h"
#include "tools/texture_writer.h"

// A thing a level places, as the map draws it.
struct map_mark_t {
    enum kind_t : uint8_t { tree, rock, building };
    kind_t kind = tree;
    float x = 0.0f, z = 0.0f;     // its middle, engine frame, world units
    float half[2] = {};           // half extents along its own x and z; a tree's crown and a rock's
                                  //   radius in half[0] [> 0]
    float yaw = 0.0f;             // degrees, as map_placement_t turns it
};

// The marks of placements whose definitions and models are read below data_dir (the built data
// folder), appended to out. A model tells what it is: a tree has foliage (matters foliage,
// leaves or branches) and stands 300 units (6 m) or higher, a rock collides and is all rock, a
// building collides and stands 100 units (2 m) or higher; anything else (a fern, a stump) is not
// drawn. False with the reason for a definition or model that cannot be read.
bool map_marks_of(const std::string& data_dir, const std::vector<map_placement_t>& placements, std::vector<map_mark_t>* out,
                  std::string* why);

// The picture of a source's field with the marks on it, side x side texels (a power of two,
// [16, 4096]); an empty image for a side out of range or a source the builder refuses.
texture_image_t map_picture_paint(const map_source_t& ground, const std::vector<map_mark_t>& marks, int side);

// The map folder's picture files: "map.png" and its texture object "map.tobj", which names the
// picture at "<folder>/map.png" (folder the map folder's path in the data folder, "/maps/x").
// False with the reason when the picture cannot be painted or encoded.
bool map_picture_files(const map_source_t& ground, const std::vector<map_mark_t>& marks, int side, const std::string& folder,
                       std::vector<map_file_t>* files, std::string* why);
