// The demo model set the builder program writes and the tests read: a two-bone model (a body
// box on the root bone, an arm box on a child bone) and its animations.
#pragma once

#include <cstdint>
#include <vector>

// demo.psx: bones "root" and "arm" (arm at (0, 10, 0) from root); parts "body" (a 10-unit box
// around (0, 5, 0), root bone, matter 3 from material "/materials/fur") and "arm" (a 2 x 10 x 2 box
// from y 10 to 20, arm bone, matter 5 from "/materials/antler"); variants "default" (both parts)
// and "body_only".
std::vector<uint8_t> psx_demo_model();
// wave.psa: 31 frames at 30 fps (1 s); the arm turns from 0 to 90 degrees about z.
std::vector<uint8_t> psx_demo_wave();
// walk.psa: 31 frames at 30 fps with root motion; the root travels 60 units along -z.
std::vector<uint8_t> psx_demo_walk();
