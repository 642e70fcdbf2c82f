/*
 * Publishes the helper box's three editable values and packs its colour into one word for the
 * editor.
 */
#include "world/entities/helper.h"

#include <cmath>

const evalue_def_t helper_t::defs[] = {
    {"draw_color", nullptr, ev_vec4, 0, sizeof(helper_t::draw_color), ev_field<&helper_t::draw_color>, nullptr, nullptr,
     &defs[1]},
    {"size", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&helper_t::size>, nullptr, nullptr, &defs[2]},
    {"position", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&helper_t::position>, nullptr, nullptr, nullptr},
};

u32 helper_t::edit_color() const
{
    u32 word = 0;
    for (int i = 0; i < 3; ++i) {
        const f32 c = draw_color[i];
        const f32 held = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;   // NaN counts as 0
        // std::lround rounds halves away from zero: a component of 0.5 gives 127.5, stored as 128
        // in its byte.
        word |= static_cast<u32>(std::lround(held * 255.0f)) << (8 * i);
    }
    return word;
}
