// The sense tests of an animal against a point: how well it sees, smells and hears it. Inline,
// so that an animal sensing a herd (every other animal, every brain tick) pays for the sums alone.
#pragma once

#include <algorithm>
#include <cmath>

#include "tolv/types.h"
#include "tolv/vmath.h"

class env_processor_t;

constexpr f32 ai_simple_sight_range = 4500.0f;       // units: beyond it nothing is seen
constexpr f32 ai_simple_scent_close = 0.025f;        // x range: full scent in any wind
constexpr f32 ai_simple_scent_fade = 0.042f;         // x range: no scent upwind
constexpr f32 ai_simple_scent_side = 0.0166f;        // x range: half width of the wind-borne scent
constexpr f32 ai_degrees_per_radian = 57.295776f;
constexpr f32 ai_sight_fall_off = 0.033333335f;      // per degree beyond the field of view's edge

// What the sense tests of one animal read whatever the point, taken once for a test of many
// points in one frame: the way the animal looks, the wind, and the wind turned by its spread
// either way, taken at the first point that needs it (the environment makes its turn at its
// first use).
struct ai_sense_view_t {
    vec3 view;                               // the animal's view_direction()
    env_processor_t* environment = nullptr;  // the level's, null for none; borrowed
    vec3 wind{};                             // the environment's wind when the view was taken
    bool lines_taken = false;                // left and right are read
    bool lines_turned = false;               // the wind could be turned (false in a calm before the first turn)
    vec3 left, right;                        // the wind turned either way
    // The scent lines the points are measured along, taken with left and right: left, right and
    // the wind made level and of unit length; a line of no length smells nothing beyond close by.
    vec3 left_line, right_line, wind_line;
    bool left_line_set = false, right_line_set = false, wind_line_set = false;
};

// The three senses of one point.
struct ai_senses_t {
    f32 sight = 0.0f;
    f32 smell = 0.0f;
    f32 hearing = 0.0f;
};

// Reads the wind's spread into the view's lines (ai_simple.cpp): the environment turns the wind.
void ai_take_scent_lines(ai_sense_view_t* view);

inline f32 ai_clamp01(f32 v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The species whose field of view is narrower (falls off from 60 degrees on).
inline bool ai_narrow_sight(i32 species_index)
{
    return species_index == 7 || species_index == 11 || species_index == 12;
}

// How far a direction to (of length d) lies inside the field of view about the unit view: 1
// within it, falling to 0 over the 30 degrees beyond its edge.
inline f32 ai_in_view(const vec3& to, f32 d, const vec3& view, bool narrow)
{
    if (!(d > 0.0f)) return 1.0f;
    const f32 cosine = std::clamp(view.dot(to) / d, -1.0f, 1.0f);
    // A hundredth of a degree inside the edge, or beyond the fall-off, the cosine answers without
    // the angle (the margin is far above the rounding of acos): cos 59.99 and 89.99 degrees, then
    // cos 90.01 and 120.01 degrees.
    if (cosine > (narrow ? 0.50015114f : 0.00017453292f)) return 1.0f;
    if (cosine < (narrow ? -0.00017453292f : -0.50015114f)) return 0.0f;
    const f32 angle = std::acos(cosine) * ai_degrees_per_radian;
    const f32 edge = narrow ? 60.0f : 90.0f;
    if (angle < edge) return 1.0f;
    return ai_clamp01((edge + 30.0f - angle) * ai_sight_fall_off);
}

// The sight of a point at to (of length d) from the animal: 0 from the sight range on.
inline f32 ai_sight(const vec3& to, f32 d, f32 visibility, const vec3& view, bool narrow)
{
    if (d >= ai_simple_sight_range) return 0.0f;
    return ai_in_view(to, d, view, narrow) * visibility;
}

// clamp(1 - d / range, 0, 1).
inline f32 ai_hearing(f32 d, f32 range)
{
    if (!(range > 0.0f)) return 0.0f;
    return ai_clamp01(1.0f - d / range);
}

// Close by the scent reaches the animal in any wind. Downwind it also travels along the wind,
// turned by the wind's spread towards the animal's side of the wind line: it fades along the
// line over the range and across it over the band's half width. (The animal lies at -to from
// the point, at the same distance d.)
inline f32 ai_scent(const vec3& to, f32 d, f32 range, ai_sense_view_t* view)
{
    if (!(range > 0.0f)) return 0.0f;
    const f32 close_full = range * ai_simple_scent_close;
    const f32 close_none = range * ai_simple_scent_fade;
    const f32 close = d <= close_full ? 1.0f : ai_clamp01(1.0f - (d - close_full) / (close_none - close_full));

    if (!view->environment) return close;
    const vec3 flat(-to.x, 0.0f, -to.z);
    if (!(flat.dot(view->wind) > 0.0f)) return close;

    if (!view->lines_taken) ai_take_scent_lines(view);
    const bool left = view->lines_turned && flat.dot(view->left) > flat.dot(view->right);
    const bool right = view->lines_turned && !left;
    if (!(left ? view->left_line_set : right ? view->right_line_set : view->wind_line_set)) return close;
    const vec3& line = left ? view->left_line : right ? view->right_line : view->wind_line;
    const f32 along = flat.dot(line);
    const f32 across = (flat - line * along).length();
    const f32 band = range * ai_simple_scent_side;
    if (along <= 0.0f || across > band) return close;
    const f32 carried = ai_clamp01(1.0f - along / range) * ai_clamp01(1.0f - across / band);
    return std::max(close, carried);
}

// The three senses of a point from an animal at position: the distance taken once.
inline ai_senses_t ai_senses(const vec3& position, bool narrow, const vec3& point, f32 visibility, f32 smell_range,
                             f32 hearing_range, ai_sense_view_t* view)
{
    const vec3 to = point - position;
    const f32 d = to.length();
    ai_senses_t s;
    s.sight = ai_sight(to, d, visibility, view->view, narrow);
    s.smell = ai_scent(to, d, smell_range, view);
    s.hearing = ai_hearing(d, hearing_range);
    return s;
}

// The senses of count points, as ai_senses gives each in turn (the scent lines taken at the first
// point that needs them), four at a time.
void ai_sense_points(const vec3& position, bool narrow, const vec3* points, u32 count, f32 visibility,
                     f32 smell_range, f32 hearing_range, ai_sense_view_t* view, ai_senses_t* out);
