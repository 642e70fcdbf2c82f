// Fog and light as the scene hands them to the renderer: set on the engine where the rendering
// path uses its fixed-function fog or lights, and kept for the shaders' program constants.
#pragma once

#include "tolv/types.h"

constexpr i32 fog_record_words = 9;       // the engine's fog record; words 5-8 the colour, 4 a scalar
constexpr i32 light_record_words = 31;    // r_light_t; words 2-5, 6-9, 10-13 colours, 14-16 the vector
constexpr i32 light_table_size = 8;       // light indices 0 to 7

// Sets fog (null: fog off) on the path of the context and keeps a copy (all zero after null).
void shdlib_proxy(void* context, const u32* fog);
// Sets light index (null: off) on the path of the context and keeps a copy, the first two
// colours halved on the paths whose programs double them. An index outside 0..7 is refused.
void shdlib_proxy_light(void* context, i32 index, const u32* light);

// The kept fog record (nine words).
const u32* shd_fog_state();
// The kept record of a light index 0..7; null outside.
const u32* shd_light(i32 index);
// Zeroes the fog state and the light table (module start).
void shd_fog_light_reset();
