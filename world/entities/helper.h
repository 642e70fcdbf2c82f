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
    f32 draw_color[4] = {128.0f, 128.0f, 128.0f, 0.0f};  // red, green, blue [0, 1], a fourth unused;
                                                         //   "draw_color" (see edit_color)

    // Exposed values: "draw_color", "size", "position".
    static const evalue_def_t defs[];

    helper_t() { eflags |= helper_eflag; }
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "helper"; }

    // The colour word the editor draws the helper in: red | green << 8 | blue << 16, each
    // component times 255, rounded. The editor's colour range is 0 to 1 per component, so that
    // the scale by 255 fills a byte; a component outside it (the default 128 among them) is
    // held to it, as a value above 1 would otherwise spill into the next component's byte.
    u32 edit_color() const;
};
