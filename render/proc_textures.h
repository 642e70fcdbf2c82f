// The module's procedural textures over its lifetime: made at start, updated by the lifetime
// process every frame, destroyed at its shutdown.
#pragma once

#include "tolv/types.h"

class water_noise_t;

constexpr const char* water_noise_name = "/procedural/water_noise.tobj";
constexpr u32 water_noise_side = 64;   // texels

// Creates the water-noise texture in host memory and adds it to the dynamic textures. A failed
// allocation is reported and leaves no texture. Returns the texture (owned by this file).
water_noise_t* proc_textures_start();
// Removes the water-noise texture from the dynamic textures and destroys it; nothing when none.
void proc_textures_stop();
