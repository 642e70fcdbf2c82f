// The board of the range target tests: a model whose parts stand in front of each other as a
// shot meets them, with the collision and detail parts a board carries, and its two skins as
// materials. In the model's frame the board faces +z and stands on the origin:
//
//   part     x            y          z          shown by a target
//   "10"     -10 .. 10    40 .. 60   2 .. 3     yes   (the bull, in front)
//   "7"      -25 .. 25    25 .. 75   0 .. 2     yes
//   "c_box"  -40 .. 40     0 .. 90  -1 .. 4     no    (collision)
//   "zcoll"  -40 .. 40     0 .. 90  -1 .. 4     no    (collision)
//   "lod"    -25 .. 25    25 .. 75   0 .. 2     no    (detail level)
//
// and a bone "flash" at (0, 80, 0) above a root bone at the origin.
#pragma once

#include <string>
#include <vector>

#include "testkit/testdeer.h"

constexpr const char* range_board_model = "/models/targets/range_board.psx";
constexpr const char* range_board_skins[2] = {"/materials/targets/board_face.mat", "/materials/targets/board_bull.mat"};
constexpr int range_board_part_count = 5;

// The model file and its two materials.
std::vector<testkit_file_t> range_board_files();
