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
// windmill.psx: a colliding eight-sided "tower", a pointed "cap" and "sails" moved by the bone
//   "hub" in front of the cap, so the sails are a deformed part; windmill_turn.psa turns the hub
//   once round its z axis in eight seconds;
// boulder.psx: one colliding, lumpy rounded "rock";
// pine.psx: a colliding, tapering "trunk" and a "crown" of four layered cones (two at the low
//   level) on the wind's bone "sway", with the bone "t_stand" where a tree stand goes;
// fern.psx: "fronds" arching from the middle, cards of two sides, without collision;
// stump.psx: a colliding "stump" flared at its foot;
// hide.psx: a wooden hunting hide 2.6 m square, every part colliding: a "front" with a shooting
//   slot between two "post"s, two "side"s, a "back" round a door, a "bench" inside and a pitched
//   "roof"; both levels show the same parts.
std::vector<psx_scenery_file_t> psx_scenery_files();
