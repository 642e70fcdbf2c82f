// One row of a mini game's best five as the score profile keeps it: the 140-byte record that the
// level controller adds at the end of a mini game and the mini games screen lists. Both read and
// write it through the score profile as raw bytes, so its layout is the file's.
#pragma once

#include "tolv/types.h"

constexpr u32 minigame_name_size = 64;   // hunter and weapon names, terminator included

struct minigame_score_t {
    char name[minigame_name_size];     // the hunter's name; from a file, so possibly unterminated
    i32 score;                         // stored only when above 0
    i32 accuracy;                      // per cent of shots that hit, truncated
    i32 level;                         // the mini-game level reached
    char weapon[minigame_name_size];   // the weapon's "short" name; possibly unterminated
};
static_assert(sizeof(minigame_score_t) == 140, "a mini-game score record is 140 bytes");
