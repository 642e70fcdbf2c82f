// The fog record of a level: what the environment hands the world process and the world process
// hands the shader library (and the host's fog call) every frame. Nine words, in this order; the
// first byte says whether there is fog at all.
#pragma once

#include "tolv/types.h"

struct env_state_t {
    u8  enabled = 0;                     // 0 at creation: no fog; 1 once the environment loaded
    i32 mode = 2;                        // fog mode handed to the host as it is; always 2
    f32 start = 0.0f;                    // world units; set by the environment's load
    f32 end = 0.0f;                      // world units
    f32 density = 0.0f;                  // 0 or [0.000036, 0.0036]
    f32 colour[3] = {0.0f, 0.0f, 0.0f};  // red, green, blue [0, 1]
    f32 spare = 0.0f;                    // stays 0
};
static_assert(sizeof(env_state_t) == 9 * sizeof(u32), "the fog record is nine words");

// What the level's environment says of its fog beyond the record: the world process asks the
// entity in the bridge's environment slot every frame, so that fog which dims the sun also
// keeps decals off.
class env_fog_rule_t {
public:
    // True while the fog dims the sun (the weather's "update_sun_by_fog").
    virtual bool sun_by_fog() const = 0;

protected:
    env_fog_rule_t() = default;
    ~env_fog_rule_t() = default;
};
