// The horse's body the model builder writes into the data folder (and the tests into theirs),
// built from its description (tools/models/horse.desc): a skeleton with the root that carries
// the root motion, the body bone "Bone84" whose x axis every pose turns ahead (along -z), the saddle bone "f00k"
// where the rider sits, the "neck" and "tail" the twitches move and two bones a leg; one model,
// an animation per behaviour and the behaviour file (.pba) that names them.
// docs/formats/horse_body.md lists the bones and behaviours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One behaviour of the body: its animation, how far the root travels and turns, its hoof events.
struct psx_horse_behavior_t {
    const char* name;      // behaviour and animation name ("walk" plays walk.psa)
    int kind;              // 0 a main behaviour standing still, 1 a main behaviour moving, 2 a
                           //   twitch (layered: only the neck and tail move)
    float velocity_z;      // root travel along z, units per second (forward is -z)
    float turn;            // degrees "Bone84" turns about y over the cycle (positive: left)
    float seconds;         // length of one cycle
    int hoofs;             // hoof-step text events per cycle, evenly spaced from 0
};

extern const psx_horse_behavior_t psx_horse_behaviors[];
extern const int psx_horse_behavior_count;

// The text of each hoof-step event: "s:" with the count of files and the path prefix of
// "/sounds/vehicles/horse/hoof01.ogg" to "hoof04.ogg".
extern const char* const psx_horse_hoof_event;

struct psx_horse_file_t {
    std::string name;             // below the model folder, for example "horse.psx"
    std::vector<uint8_t> bytes;
};

// Every file of the body: horse.psx, horse.pba and one .psa per behaviour; none when the
// description cannot be read or lacks a bone the horse needs (reported on stderr).
std::vector<psx_horse_file_t> psx_horse_files();
