// The base of the editor's helper entities: a box in the level (position and size) shown in a
// colour, with no behaviour of its own in the game.
#pragma once

#include "tolv/entity.h"
#include "tolv/evalue.h"
#include "tolv/vmath.h"

constexpr u32 helper_eflag = 0x8;   // entity flag bit of every helper

class helper_t : public entity_t {
public:
    vec3 position;                                       // world units; "position"
    vec3 size;                                           // full extents, world units; "size"
    f32 draw_color[4] = {128.0f, 128.0f, 128.0f, 0.0f};  // 0..255 per component; "draw_color"

    // Exposed values: "draw_color", "size", "position".
    static const evalue_def_t defs[];

    helper_t() { eflags |= helper_eflag; }
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "helper"; }
};
