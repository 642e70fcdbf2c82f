// Segments, points and boxes that a damaged file or a runaway value hands the walks and queries:
// coordinates that are not numbers, infinite ones, ends whose step overflows, steps and places
// below the smallest normal float, and places 1e30 out. The trees, the shapes and the physics
// processor take the same rows; the trace fuzz target's seeds hold them too.
#pragma once

#include <cmath>
#include <limits>

#include "tolv/vmath.h"

namespace damaged {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float tiny = 1e-40f;   // below the smallest normal float (1.18e-38)

// A segment and whether it is finite (ends and step): one that is not meets nothing. The field
// the rows run through lies within a few thousand units of the origin, y near 0.
struct segment_t {
    const char* name;
    vec3 from, to;
    bool finite;
};
inline const segment_t segments[] = {
    // The hunter's eye on the damaged start "nan inf -inf": its look down from there, and its
    // look once its place went through inf - inf (no number on any axis: every slab test drops
    // the operand, and every box, an unused slot's too, seems met).
    {"start_not_a_number", {nan, inf, -inf}, {nan, -inf, -inf}, false},
    {"no_number_anywhere", {nan, nan, nan}, {nan, nan, nan}, false},
    {"start_nan_on_one_axis", {nan, 58, 2560}, {0, 0, 0}, false},
    {"end_nan", {-100, 0, 5}, {100, 0, nan}, false},
    {"end_plus_inf", {-100, 0, 5}, {inf, 0, 5}, false},
    {"start_minus_inf", {-inf, 0, 5}, {100, 0, 5}, false},
    // Finite ends 6e38 apart: the step between them overflows.
    {"step_overflows", {-3e38f, 1, 1}, {3e38f, 1, 1}, false},
    {"step_below_normal", {0, 0, 0}, {tiny, tiny, 0}, true},
    {"start_below_normal", {tiny, tiny, tiny}, {300, -tiny, 20}, true},
    {"across_from_1e30", {1e30f, 1, 1}, {-1e30f, 1, 1}, true},
    {"down_from_1e30", {5, 1e30f, 5}, {5, -1e30f, 5}, true},
    {"far_out_at_1e30", {1e30f, 1e30f, 1e30f}, {1e30f, -1e30f, 1e30f}, true},
    {"ordinary", {-2500, 5, -2500}, {2500, -5, 2500}, true},
};

// A point (a sphere's centre, a placement) and a radius.
struct point_t {
    const char* name;
    vec3 at;
    float radius;
    bool finite;
};
inline const point_t points[] = {
    {"not_a_number", {nan, inf, -inf}, 10, false},
    {"nan_on_one_axis", {nan, 58, 2560}, 10, false},
    {"radius_not_a_number", {0, 0, 0}, nan, false},
    {"radius_infinite", {0, 0, 0}, inf, false},
    {"below_normal", {tiny, tiny, tiny}, tiny, true},
    {"at_1e30", {1e30f, 1e30f, -1e30f}, 10, true},
    {"radius_1e30", {0, 0, 0}, 1e30f, true},
};

// A box by its corners.
struct box_t {
    const char* name;
    vec3 lo, hi;
    bool finite;
};
inline const box_t boxes[] = {
    {"not_a_number", {nan, 0, 0}, {10, 10, 10}, false},
    {"infinite_corner", {-10, -10, -10}, {inf, 10, 10}, false},
    {"everything_infinite", {-inf, -inf, -inf}, {inf, inf, inf}, false},
    {"below_normal", {-tiny, -tiny, -tiny}, {tiny, tiny, tiny}, true},
    {"spans_1e30", {-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}, true},
    {"out_at_1e30", {1e30f, 1e30f, 1e30f}, {1.5e30f, 1.5e30f, 1.5e30f}, true},
};

}  // namespace damaged
