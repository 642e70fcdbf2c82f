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

// Every file of the set: 30-06_bolt/attach.psx (bone "grip", parts "stock" and "barrel"),
// 30-06_bolt/showroom/weapon.psx (bones "root", "bolt", "scope"; parts "stock", "barrel",
// "bolt"), its animations open.psa, close.psa and idle.psa and _weapon.pba (behaviours "idle",
// "open", "close"), scope_4x/scope.psx (bones "root", "scope"; part "tube"), and the first-person
// 30-06_bolt/weapon.psx, recurve/weapon.psx and grunt_call/arms.psx, each with rest.psa and its
// behaviour file.
std::vector<psx_weapon_file_t> psx_weapon_files();
