// The wind's scent lines of a view, and the sense tests of many points at once: four points a
// step in the processor's vector lanes, each lane doing the scalar tests' arithmetic in their
// order, so that every answer is the one ai_senses gives.
#include "ai/simple/ai_senses.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "environment/environment.h"

namespace {

// A scent line made level and of unit length; false for one of no length.
bool level_line(vec3 line, vec3* out)
{
    line.y = 0.0f;
    const bool set = line.normalize() > 0.0f;
    *out = line;
    return set;
}

#if defined(__SSE2__)

using lanes_t = __m128;

// mask ? a : b, lane by lane.
lanes_t pick(lanes_t mask, lanes_t a, lanes_t b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// std::clamp(v, lo, hi): v < lo ? lo : (hi < v ? hi : v); a lane that is not a number stays so.
lanes_t clamp_lanes(lanes_t v, f32 lo, f32 hi)
{
    const lanes_t l = _mm_set1_ps(lo), h = _mm_set1_ps(hi);
    return pick(_mm_cmplt_ps(v, l), l, pick(_mm_cmplt_ps(h, v), h, v));
}

// A mask of every lane set, or none.
lanes_t every_lane(bool on)
{
    return on ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
}

// std::max(a, b): a < b ? b : a.
lanes_t max_lanes(lanes_t a, lanes_t b)
{
    return pick(_mm_cmplt_ps(a, b), b, a);
}

// (x * x + y * y) + z * z.
lanes_t length_sq_lanes(lanes_t x, lanes_t y, lanes_t z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
}

// What the tests read whatever the point, in every lane, taken once for a call.
struct lanes_view_t {
    lanes_t x, y, z;                   // the animal's place
    lanes_t look_x, look_y, look_z;    // the way it looks
    lanes_t inner, outer;              // cosines: fully seen above inner, unseen below outer
    lanes_t sight_range, visibility;
    bool smells;                       // the smell range is above 0
    lanes_t close_full, fade_width, smell_range, band;
    bool hears;
    lanes_t hearing_range;
    lanes_t wind_x, wind_y, wind_z;
    bool lined = false;                // the lines below are the view's
    lanes_t turned, left_set, right_set, wind_set;
    lanes_t left_x, left_y, left_z, right_x, right_y, right_z;   // the wind turned either way
    lanes_t line_x[3], line_y[3], line_z[3];                      // left, right and wind lines
};

lanes_view_t lanes_view(const vec3& position, bool narrow, f32 visibility, f32 smell_range, f32 hearing_range,
                        const ai_sense_view_t& view)
{
    lanes_view_t v;
    v.x = _mm_set1_ps(position.x);
    v.y = _mm_set1_ps(position.y);
    v.z = _mm_set1_ps(position.z);
    v.look_x = _mm_set1_ps(view.view.x);
    v.look_y = _mm_set1_ps(view.view.y);
    v.look_z = _mm_set1_ps(view.view.z);
    v.inner = _mm_set1_ps(narrow ? 0.50015114f : 0.00017453292f);
    v.outer = _mm_set1_ps(narrow ? -0.00017453292f : -0.50015114f);
    v.sight_range = _mm_set1_ps(ai_simple_sight_range);
    v.visibility = _mm_set1_ps(visibility);
    v.smells = smell_range > 0.0f;
    const f32 close_full = smell_range * ai_simple_scent_close;
    const f32 close_none = smell_range * ai_simple_scent_fade;
    v.close_full = _mm_set1_ps(close_full);
    v.fade_width = _mm_set1_ps(close_none - close_full);
    v.smell_range = _mm_set1_ps(smell_range);
    v.band = _mm_set1_ps(smell_range * ai_simple_scent_side);
    v.hears = hearing_range > 0.0f;
    v.hearing_range = _mm_set1_ps(hearing_range);
    v.wind_x = _mm_set1_ps(view.wind.x);
    v.wind_y = _mm_set1_ps(view.wind.y);
    v.wind_z = _mm_set1_ps(view.wind.z);
    return v;
}

void take_lines(lanes_view_t* v, const ai_sense_view_t& view)
{
    v->lined = true;
    v->turned = every_lane(view.lines_turned);
    v->left_set = every_lane(view.left_line_set);
    v->right_set = every_lane(view.right_line_set);
    v->wind_set = every_lane(view.wind_line_set);
    v->left_x = _mm_set1_ps(view.left.x);
    v->left_y = _mm_set1_ps(view.left.y);
    v->left_z = _mm_set1_ps(view.left.z);
    v->right_x = _mm_set1_ps(view.right.x);
    v->right_y = _mm_set1_ps(view.right.y);
    v->right_z = _mm_set1_ps(view.right.z);
    const vec3* lines[3] = {&view.left_line, &view.right_line, &view.wind_line};
    for (int k = 0; k < 3; ++k) {
        v->line_x[k] = _mm_set1_ps(lines[k]->x);
        v->line_y[k] = _mm_set1_ps(lines[k]->y);
        v->line_z[k] = _mm_set1_ps(lines[k]->z);
    }
}

// (ax * x + ay * y) + az * z.
lanes_t dot_lanes(lanes_t ax, lanes_t ay, lanes_t az, lanes_t x, lanes_t y, lanes_t z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, ax), _mm_mul_ps(y, ay)), _mm_mul_ps(z, az));
}

// The senses of four points.
void sense_four(lanes_view_t* lv, bool narrow, const vec3& position, const vec3* points, f32 visibility,
                ai_sense_view_t* view, ai_senses_t* out)
{
    const lanes_t zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const lanes_t tx = _mm_sub_ps(_mm_setr_ps(points[0].x, points[1].x, points[2].x, points[3].x), lv->x);
    const lanes_t ty = _mm_sub_ps(_mm_setr_ps(points[0].y, points[1].y, points[2].y, points[3].y), lv->y);
    const lanes_t tz = _mm_sub_ps(_mm_setr_ps(points[0].z, points[1].z, points[2].z, points[3].z), lv->z);
    const lanes_t d = _mm_sqrt_ps(length_sq_lanes(tx, ty, tz));

    // Sight. Lanes between the edge's margins take the angle, one at a time, as ai_in_view does.
    const lanes_t ahead = dot_lanes(lv->look_x, lv->look_y, lv->look_z, tx, ty, tz);
    const lanes_t cosine = clamp_lanes(_mm_div_ps(ahead, d), -1.0f, 1.0f);
    const lanes_t full = _mm_cmpgt_ps(cosine, lv->inner);
    const lanes_t none = _mm_cmplt_ps(cosine, lv->outer);
    const lanes_t near = _mm_cmpgt_ps(d, zero);
    const lanes_t seen = _mm_cmpnge_ps(d, lv->sight_range);
    const lanes_t in_view = pick(near, _mm_and_ps(full, one), one);
    alignas(16) f32 sight[4];
    _mm_store_ps(sight, _mm_and_ps(seen, _mm_mul_ps(in_view, lv->visibility)));
    const int by_angle = _mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(full, none), _mm_and_ps(near, seen)));

    // Smell.
    lanes_t smelt = zero;
    if (lv->smells) {
        const lanes_t fading = _mm_div_ps(_mm_sub_ps(d, lv->close_full), lv->fade_width);
        const lanes_t close =
            pick(_mm_cmple_ps(d, lv->close_full), one, clamp_lanes(_mm_sub_ps(one, fading), 0.0f, 1.0f));
        smelt = close;
        if (view->environment) {
            const lanes_t sign = _mm_set1_ps(-0.0f);
            const lanes_t fx = _mm_xor_ps(tx, sign), fz = _mm_xor_ps(tz, sign);
            const lanes_t downwind = _mm_cmpgt_ps(dot_lanes(lv->wind_x, lv->wind_y, lv->wind_z, fx, zero, fz), zero);
            if (_mm_movemask_ps(downwind)) {
                if (!view->lines_taken) ai_take_scent_lines(view);
                if (!lv->lined) take_lines(lv, *view);
                const lanes_t towards_left = dot_lanes(lv->left_x, lv->left_y, lv->left_z, fx, zero, fz);
                const lanes_t towards_right = dot_lanes(lv->right_x, lv->right_y, lv->right_z, fx, zero, fz);
                const lanes_t left = _mm_and_ps(lv->turned, _mm_cmpgt_ps(towards_left, towards_right));
                const lanes_t right = _mm_andnot_ps(left, lv->turned);
                const lanes_t set = pick(left, lv->left_set, pick(right, lv->right_set, lv->wind_set));
                const auto component = [&](const lanes_t* c) { return pick(left, c[0], pick(right, c[1], c[2])); };
                const lanes_t lx = component(lv->line_x), ly = component(lv->line_y), lz = component(lv->line_z);
                const lanes_t along = dot_lanes(lx, ly, lz, fx, zero, fz);
                const lanes_t ax = _mm_sub_ps(fx, _mm_mul_ps(lx, along));
                const lanes_t ay = _mm_sub_ps(zero, _mm_mul_ps(ly, along));
                const lanes_t az = _mm_sub_ps(fz, _mm_mul_ps(lz, along));
                const lanes_t across = _mm_sqrt_ps(length_sq_lanes(ax, ay, az));
                const lanes_t off = _mm_or_ps(_mm_cmple_ps(along, zero), _mm_cmpgt_ps(across, lv->band));
                const lanes_t carried =
                    _mm_mul_ps(clamp_lanes(_mm_sub_ps(one, _mm_div_ps(along, lv->smell_range)), 0.0f, 1.0f),
                               clamp_lanes(_mm_sub_ps(one, _mm_div_ps(across, lv->band)), 0.0f, 1.0f));
                const lanes_t borne = _mm_andnot_ps(off, _mm_and_ps(downwind, set));
                smelt = pick(borne, max_lanes(close, carried), close);
            }
        }
    }
    alignas(16) f32 smell[4];
    _mm_store_ps(smell, smelt);

    // Hearing.
    alignas(16) f32 hearing[4];
    const lanes_t heard = clamp_lanes(_mm_sub_ps(one, _mm_div_ps(d, lv->hearing_range)), 0.0f, 1.0f);
    _mm_store_ps(hearing, lv->hears ? heard : zero);

    for (int k = 0; k < 4; ++k) {
        if (by_angle & (1 << k)) {
            const vec3 to = points[k] - position;
            sight[k] = ai_sight(to, to.length(), visibility, view->view, narrow);
        }
        out[k] = ai_senses_t{sight[k], smell[k], hearing[k]};
    }
}

#endif

}  // namespace

void ai_take_scent_lines(ai_sense_view_t* view)
{
    env_processor_t* env = view->environment;
    view->left = view->right = view->wind;
    view->lines_turned = env->wind_rotate(&view->left, true) && env->wind_rotate(&view->right, false);
    view->lines_taken = true;
    view->left_line_set = level_line(view->left, &view->left_line);
    view->right_line_set = level_line(view->right, &view->right_line);
    view->wind_line_set = level_line(view->wind, &view->wind_line);
}

void ai_sense_points(const vec3& position, bool narrow, const vec3* points, u32 count, f32 visibility,
                     f32 smell_range, f32 hearing_range, ai_sense_view_t* view, ai_senses_t* out)
{
    u32 i = 0;
#if defined(__SSE2__)
    if (count >= 4) {
        lanes_view_t lanes = lanes_view(position, narrow, visibility, smell_range, hearing_range, *view);
        for (; i + 4 <= count; i += 4) sense_four(&lanes, narrow, position, points + i, visibility, view, out + i);
    }
#endif
    for (; i < count; ++i)
        out[i] = ai_senses(position, narrow, points[i], visibility, smell_range, hearing_range, view);
}
