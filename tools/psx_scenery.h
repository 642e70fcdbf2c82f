// The scenery models the model builder writes into the data folder: static models that the
// static model server and the containers place from their model definition files
// ("/defs/scenery/*.def"), and the plants the plant server places ("/defs/plants/*.def"). Each has a detailed level "high" and a coarse level "low".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct psx_scenery_file_t {
    std::string path;             // below the scenery folder, for example "lamp_post.psx"
    std::vector<uint8_t> bytes;
};

// Every file of the set, units in world units (2 cm), models standing on y = 0:
// lamp_post.psx: a colliding wooden "post" with a metal "arm", a dark "day_lamp" and a lit
//   "night_lamp" under the arm (the two lamps share their place: one shows by day, one by night);
// windmill.psx: a colliding wooden "tower" and "sails" moved by the bone "hub", so the sails are
//   a deformed part; windmill_turn.psa turns the hub once round its z axis in four seconds;
// boulder.psx: one colliding "rock";
// pine.psx: a colliding "trunk" and a "crown" on the wind's bone "sway", with the bone "t_stand"
//   where a tree stand goes; fern.psx: "fronds" without collision; stump.psx: a colliding "stump".
std::vector<psx_scenery_file_t> psx_scenery_files();
// Writes every file of the set into folder (made when missing); the model builder's exit code:
// 0, or 1 with a message when a file cannot be written.
int psx_scenery_write(const std::string& folder);
