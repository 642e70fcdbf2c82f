// The grass models the model builder writes into the data folder: the kinds the grass places
// from the hunt area's grass definition ("/defs/grass/demo_hunt.def"). Small, static, one part
// each, standing on y = 0, in world units (2 cm).
#pragma once

#include <string>
#include <vector>

#include "tools/psx_builder.h"

// tuft.psx: three blades 24 units high crossed about y (cards of two sides, "/materials/grass/blades.mat");
// flower.psx: a stalk of two crossed blades 30 units high under a head box 6 units wide
//   ("/materials/grass/flower.mat").
std::vector<uint8_t> psx_grass_tuft();
std::vector<uint8_t> psx_grass_flower();
