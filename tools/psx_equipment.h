// The placeable tools' models the model builder writes into the data folder
// ("/models/equipment/"), units in world units, each standing on y = 0 and facing -z; and the
// hunter's hands holding his other hand items, which it writes beside the grunt call's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/psx_weapon.h"

struct psx_equipment_file_t {
    std::string path;             // below the equipment folder, for example "bait.psx"
    std::vector<uint8_t> bytes;
};

// bait.psx: a low colliding "pile" 40 units across;
// blind.psx: four colliding "wall" boxes round a 120-unit square, open at the back (+z), the bone
//   "cam_point" at eye height inside and "enter" 60 units behind the opening;
// treestand.psx: a colliding "seat" and "platform" hung 300 units up, a "ladder" down to the
//   ground before it, the bone "cam_point" at eye height on the seat and "enter" at the
//   ladder's foot.
std::vector<psx_equipment_file_t> psx_equipment_files();
// The first-person arms of the hand items other than the grunt call, each read from its
// description in tools/models and written below the weapons folder with its behaviour file and
// the animations it plays: binoculars/arms.psx with arms.pba (the binoculars brought up to the
// eyes), map/arms.psx with arms.pba (the folded map, its sheet the part "map_part") and
// scent_spray/arms.psx with arms.pba (a spray bottle, heard as it is raised). Each has the
// behaviours "raise" and "lower". Empty when a description does not read (the reason on stderr).
std::vector<psx_weapon_file_t> psx_hand_item_files();
