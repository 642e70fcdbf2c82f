// The hunter's third-person body the model builder writes into the data folder: a skeleton with
// the bone "camera" at the eye, one model, a root-motion animation per behaviour and the
// behaviour file (.pba) that names them. docs/formats/hunter_body.md lists the bones, parts and
// behaviours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One behaviour of the body: its animation and how far the root travels.
struct psx_hunter_behavior_t {
    const char* name;      // behaviour and animation name ("walk" plays walk.psa)
    int posture;           // pose it starts in: 0 stand, 1 crouch, 2 prone, 3 lying dead,
                           //   4 seated (vehicles)
    int end_posture;       // pose it ends in, reached evenly over the cycle; -1 stays in posture
    float velocity[3];     // root travel, units per second, model frame (forward is -z)
    float seconds;         // length of one cycle
    int footfalls;         // "f" text events per cycle (footsteps), evenly spaced from 0
};

// The behaviours in the order the hunter looks them up, then the vehicle ones.
extern const psx_hunter_behavior_t psx_hunter_behaviors[];
extern const int psx_hunter_behavior_count;

// hunter.psx: bones root, pelvis, spine, head, camera, l_leg, r_leg, l_arm, r_arm, r_hand,
// l_hand, back and hip; variants "woodland" and "blaze" over the same ten parts.
std::vector<uint8_t> psx_hunter_model();
// <name>.psa of one behaviour: 30 frames per second, root motion.
std::vector<uint8_t> psx_hunter_anim(const psx_hunter_behavior_t& b);
// hunter.pba: the model, one animation and one behaviour per row of the table (one cycle, its
// footfalls as info events "f"), the feature "posture" and a transition into each posture.
std::string psx_hunter_pba();
