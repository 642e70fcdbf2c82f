/*
 * Chains the helper's colour, size and position as exposed values; the null link after position
 * ends the chain.
 */
#include "world/helper.h"

const evalue_def_t helper_t::defs[] = {
    {"draw_color", nullptr, ev_vec4, 0, sizeof(helper_t::draw_color), ev_field<&helper_t::draw_color>, nullptr, nullptr,
     &defs[1]},
    {"size", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&helper_t::size>, nullptr, nullptr, &defs[2]},
    {"position", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&helper_t::position>, nullptr, nullptr, nullptr},
};
