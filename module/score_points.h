// Trophy points of an animal's score, measured against the best score its species can reach.
#pragma once

#include "tolv/types.h"

class def_pool_t;

// Trophy points of a score: ceil(score / score_max x 75 + 25), where score_max is the "score_max"
// of the object "species.<species>" of the game definitions ("/defs/game.def"). A species that is
// missing or has no positive score_max earns 0 points. False, reported, when the points do not
// fit an integer; the points are then 0.
[[nodiscard]] bool species_score_points(const def_pool_t* game_defs, const char* species, f32 score, i32* points);
