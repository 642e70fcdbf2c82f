// The weapons' models the model builder writes into the data folder: for the equipment screens
// the 30-06 bolt rifle as the preview hunter holds it, its showroom model with a bolt that
// opens and closes and a "scope" bone on the receiver, and a 4x scope whose "scope" bone lies
// on its mounting rings; for the hunt the rifle, the recurve bow and the grunt call in the
// hunter's hands with their first-person behaviours (docs/formats/weapon_models.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct psx_weapon_file_t {
    std::string path;             // below the weapons folder, for example "30-06_bolt/attach.psx"
    std::vector<uint8_t> bytes;
};

// Every file of the set, read from the models' descriptions tools/models/rifle.desc, bow.desc,
// scope_4x.desc and arms.desc: 30-06_bolt/attach.psx, the showroom's weapon.psx with its
// _weapon.pba ("idle", "open", "close") and their animations, scope_4x/scope.psx (bones "root",
// "scope"; parts "tube", "mounts"), and the first-person 30-06_bolt/weapon.psx, recurve/weapon.psx
// and grunt_call/arms.psx, each with its behaviour files and the animations they play. Empty when
// a description does not read (the reason on stderr).
std::vector<psx_weapon_file_t> psx_weapon_files();

class psx_description_t;
// A behaviour file of a described model: the model's name and file, its features, and the
// animations and behaviours of one of its description's groups.
std::vector<uint8_t> described_pba(const psx_description_t& d, const char* group, const char* model, const char* file,
                                   const char* features);
// The animations a group's behaviours play, each written as <folder>/<name>.psa, and "rest".
void add_anims(const psx_description_t& d, const char* group, const std::string& folder, std::vector<psx_weapon_file_t>* out);
