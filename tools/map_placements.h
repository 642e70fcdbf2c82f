// What a level places, as the map builder reads it: the instances of a level script's static
// model server and the plants of a plant list, each with its definition, and the parts of a
// definition's model read from the built data folder. The navigation closes the ground under
// them (map_add_static_footprints) and the area's map picture draws them (tools/map_picture.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct map_placement_t {
    std::string def;              // the definition's path in the data folder
    float position[3] = {};       // engine frame, world units
    float yaw = 0.0f;             // degrees about y: yaw 90 turns the model's forward (-z) to -x
    float scale[3] = {1, 1, 1};
};

// Reads the placements of a level script (".esc": its static model server's "model_defs",
// "inst_look", "inst_pos", "inst_rot" and "inst_scale") or of a plant list (".pos", definition,
// position, rotation (pitch, yaw, roll) and scale a line, docs/formats/plant_server.md), appended
// to out. False with the reason for a file that cannot be read or a value that does not.
bool map_read_placements(const std::string& path, std::vector<map_placement_t>* out, std::string* why);

// One part of a model, at rest in the model's frame.
struct map_model_part_t {
    uint32_t flags = 0;           // psx::part_visible, psx::part_collide
    uint32_t matter = 0;          // its material's matter, else its own (data/materials/matters.txt)
    std::vector<std::array<float, 3>> positions;   // its vertices
};

// The parts of a definition's model: the definition's "psx" file, its variant "lod00" names
// (else its first), read below data_dir, the built data folder. False with the reason for a
// definition or model that cannot be read or a model file that does not hold together.
bool map_read_model(const std::string& data_dir, const std::string& def, std::vector<map_model_part_t>* parts,
                    std::string* why);
// The parts of the models of every definition the placements name, each read once, by
// definition path; false with the reason (map_read_model's) at the first that cannot be read.
bool map_read_models(const std::string& data_dir, const std::vector<map_placement_t>& placements,
                     std::map<std::string, std::vector<map_model_part_t>>* models, std::string* why);
