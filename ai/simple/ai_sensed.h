// What a brain weighs of another animal as it senses the herd, kept by the AI environment for
// every animal of its list.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

// What a brain weighs of another animal as it senses the herd (ai_brain_t::sense_animals_of), side
// by side for the walk over the list: made afresh at the first sense of each world time, and kept
// up to date by each simple animal as its frame moves it, grounds it or takes it out of play
// (ai_simple_t::note_sensed), so that a brain reads what the animals themselves hold.
struct ai_sensed_t {
    vec3 position{0.0f, 0.0f, 0.0f};   // world units
    f32 strength = 0.0f;               // the relative score x 20 plus the weight
    i32 species_index = 0;
    i32 gender = 0;
    u32 in_play = 0;                   // 1: a simple animal in play; 0: not sensed
};
