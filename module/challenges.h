// Challenges: missions grouped in tiers by "/defs/challenges.def". This file measures the highest
// score and bonus that a challenge's mission allows and sets the medal thresholds; the results and
// awards themselves live in the hunter profile (pprofile_t, challenges.cpp).
#pragma once

#include "tolv/types.h"

constexpr const char* challenges_path = "/defs/challenges.def";   // tiers and their mission files
constexpr const char* game_defs_path = "/defs/game.def";          // species definitions
constexpr u32 challenges_map_flags = 0xa00;                        // mapping flags of .def resources

// Medal thresholds of a score S and bonus B: the nearest integer (halves to even) of the
// single-precision products.
i32 gold_threshold(i32 score, i32 bonus);    // N(0.8 B + 0.8 S)
i32 silver_threshold(i32 score);             // N(0.8 S)
i32 bronze_threshold(i32 score);             // N(0.5 S)

// Highest reachable score and bonus of a challenge's mission file: 5 per checkpoint, 20 per
// switched-on goal bonus, and for each species tag of the goals the best animal left for it
// (its trophy points, and 20 when it carries the bonus tag). False, reported, with 0 and 0, when
// the mission, "/defs/game.def", the goals or the animals cannot be read, or an animal's species
// has no score maximum: a maximum that is not known must never make a medal free.
[[nodiscard]] bool challenge_maximum(const char* mission_path, i32* score, i32* bonus);
