// The hunter's voice as the level controller speaks through it: the hunter (actors/) implements
// it and registers with level_ctrl_t::set_hunter_voice at its init, and clears it with null at
// its destroy, so the rules never include the actors.
#pragma once

#include "tolv/types.h"

// Voice events the level controller hands to say() at the end of a shot.
constexpr i32 voice_hit = 0;                 // a range target was hit
constexpr i32 voice_miss = 1;                // nothing was hit
constexpr i32 voice_cheat = 2;               // a range target was hit from too close
constexpr i32 voice_hit_animal = 3;
constexpr i32 voice_hit_animal_vitals = 4;
constexpr i32 voice_hit_animal_heart = 5;
constexpr i32 voice_hit_animal_lung = 6;
constexpr i32 voice_hit_animal_spine = 7;
constexpr i32 voice_hit_animal_head = 8;

class hunter_voice_t {
public:
    // Says something for the event (voice_* above, or the hunter's own events).
    virtual void say(i32 event) = 0;
    // The hunter feels a miss that costs him: a sound and a short flash. Nothing for a voice
    // that has no body.
    virtual void play_hit_feedback() {}

protected:
    ~hunter_voice_t() = default;   // never deleted through the interface
};
