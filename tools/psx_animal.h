// The hunted animal's body the model builder writes into the data folder (and the tests, built of
// boxes, into theirs): a four-legged skeleton with the bones "root", "steam" at the muzzle and "l_antler",
// "r_antler" on the head, one model with the fourteen hit parts, a root-motion animation per
// behaviour and the behaviour file (.pba) that names them with the features "body" and "head".
// docs/formats/animal_body.md lists the bones, parts and behaviours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One behaviour of the body: its animation, how far the root travels and its text events.
struct psx_animal_behavior_t {
    const char* name;      // behaviour and animation name ("walk" plays walk.psa)
    const char* body;      // value of the feature "body": "stand", "lay" or "dead"
    const char* head;      // value of the feature "head": "up" or "down"
    float velocity_z;      // root travel along z, units per second (forward is -z)
    float seconds;         // length of one cycle
    int footfalls;         // "f" text events per cycle (steps), evenly spaced from 0
    const char* event;     // one more text event at the middle of the cycle ("p" call, "d"
                           //   fall), or null
    const char* label;     // the string attribute "label": localisation key under which the
                           //   editor offers the behaviour to scripts; null for none
};

extern const psx_animal_behavior_t psx_animal_behaviors[];
extern const int psx_animal_behavior_count;

struct psx_animal_file_t {
    std::string name;             // below the model folder, for example "deer.psx"
    std::vector<uint8_t> bytes;
};

// A box of a body built of boxes, whose faces lie where the tests work their shots out by hand.
struct psx_animal_box_t {
    const char* part;       // the part it belongs to; the boxes of one part follow each other
    const char* material;   // the part's material
    const char* bone;       // the bone that moves it
    float lo[3], hi[3];     // model frame at rest, world units
};

// Every file of the body: <model>.psx, <model>.pba and one .psa per behaviour; model names the
// .psx and .pba ("deer" gives deer.psx and deer.pba). The model is the deer's rounded body, or
// the boxes given (the same skeleton and behaviours).
std::vector<psx_animal_file_t> psx_animal_files(const std::string& model, const std::vector<psx_animal_box_t>* boxes = nullptr);
