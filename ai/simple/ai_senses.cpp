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

// (a.x * x + a.y * y) + a.z * z for the same a in every lane.
lanes_t dot_lanes(const vec3& a, lanes_t x, lanes_t y, lanes_t z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(a.x)), _mm_mul_ps(y, _mm_set1_ps(a.y))),
                      _mm_mul_ps(z, _mm_set1_ps(a.z)));
}

// (x * x + y * y) + z * z.
lanes_t length_sq_lanes(lanes_t x, lanes_t y, lanes_t z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
}

// The senses of four points.
void sense_four(const vec3& position, bool narrow, const vec3* points, f32 visibility, f32 smell_range,
                f32 hearing_range, ai_sense_view_t* view, ai_senses_t* out)
{
    const lanes_t zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const auto offset = [&](f32 vec3::*c) {
        const lanes_t at = _mm_setr_ps(points[0].*c, points[1].*c, points[2].*c, points[3].*c);
        return _mm_sub_ps(at, _mm_set1_ps(position.*c));
    };
    const lanes_t tx = offset(&vec3::x), ty = offset(&vec3::y), tz = offset(&vec3::z);
    const lanes_t d = _mm_sqrt_ps(length_sq_lanes(tx, ty, tz));

    // Sight. Lanes between the edge's margins take the angle, one at a time, as ai_in_view does.
    const lanes_t cosine = clamp_lanes(_mm_div_ps(dot_lanes(view->view, tx, ty, tz), d), -1.0f, 1.0f);
    const lanes_t full = _mm_cmpgt_ps(cosine, _mm_set1_ps(narrow ? 0.50015114f : 0.00017453292f));
    const lanes_t none = _mm_cmplt_ps(cosine, _mm_set1_ps(narrow ? -0.00017453292f : -0.50015114f));
    const lanes_t near = _mm_cmpgt_ps(d, zero);
    const lanes_t seen = _mm_cmpnge_ps(d, _mm_set1_ps(ai_simple_sight_range));
    const lanes_t in_view = pick(near, pick(full, one, zero), one);
    alignas(16) f32 sight[4];
    _mm_store_ps(sight, pick(seen, _mm_mul_ps(in_view, _mm_set1_ps(visibility)), zero));
    const int by_angle = _mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(full, none), _mm_and_ps(near, seen)));

    // Smell.
    alignas(16) f32 smell[4];
    if (!(smell_range > 0.0f)) {
        _mm_store_ps(smell, zero);
    } else {
        const f32 close_full = smell_range * ai_simple_scent_close;
        const f32 close_none = smell_range * ai_simple_scent_fade;
        const lanes_t fading =
            _mm_div_ps(_mm_sub_ps(d, _mm_set1_ps(close_full)), _mm_set1_ps(close_none - close_full));
        const lanes_t close = pick(_mm_cmple_ps(d, _mm_set1_ps(close_full)), one,
                                   clamp_lanes(_mm_sub_ps(one, fading), 0.0f, 1.0f));
        lanes_t smelt = close;
        if (view->environment) {
            const lanes_t sign = _mm_set1_ps(-0.0f);
            const lanes_t fx = _mm_xor_ps(tx, sign), fz = _mm_xor_ps(tz, sign);
            const lanes_t downwind = _mm_cmpgt_ps(dot_lanes(view->wind, fx, zero, fz), zero);
            if (_mm_movemask_ps(downwind)) {
                if (!view->lines_taken) ai_take_scent_lines(view);
                const lanes_t turned = every_lane(view->lines_turned);
                const lanes_t left = _mm_and_ps(turned, _mm_cmpgt_ps(dot_lanes(view->left, fx, zero, fz),
                                                                     dot_lanes(view->right, fx, zero, fz)));
                const lanes_t right = _mm_andnot_ps(left, turned);
                const lanes_t set =
                    pick(left, every_lane(view->left_line_set),
                         pick(right, every_lane(view->right_line_set), every_lane(view->wind_line_set)));
                const auto component = [&](f32 vec3::*c) {
                    return pick(left, _mm_set1_ps(view->left_line.*c),
                                pick(right, _mm_set1_ps(view->right_line.*c), _mm_set1_ps(view->wind_line.*c)));
                };
                const lanes_t lx = component(&vec3::x), ly = component(&vec3::y), lz = component(&vec3::z);
                const lanes_t along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, lx), _mm_mul_ps(zero, ly)),
                                                 _mm_mul_ps(fz, lz));
                const lanes_t ax = _mm_sub_ps(fx, _mm_mul_ps(lx, along));
                const lanes_t ay = _mm_sub_ps(zero, _mm_mul_ps(ly, along));
                const lanes_t az = _mm_sub_ps(fz, _mm_mul_ps(lz, along));
                const lanes_t across = _mm_sqrt_ps(length_sq_lanes(ax, ay, az));
                const lanes_t band = _mm_set1_ps(smell_range * ai_simple_scent_side);
                const lanes_t off = _mm_or_ps(_mm_cmple_ps(along, zero), _mm_cmpgt_ps(across, band));
                const lanes_t carried =
                    _mm_mul_ps(clamp_lanes(_mm_sub_ps(one, _mm_div_ps(along, _mm_set1_ps(smell_range))), 0.0f, 1.0f),
                               clamp_lanes(_mm_sub_ps(one, _mm_div_ps(across, band)), 0.0f, 1.0f));
                const lanes_t borne = _mm_andnot_ps(off, _mm_and_ps(downwind, set));
                smelt = pick(borne, max_lanes(close, carried), close);
            }
        }
        _mm_store_ps(smell, smelt);
    }

    // Hearing.
    alignas(16) f32 hearing[4];
    if (!(hearing_range > 0.0f)) _mm_store_ps(hearing, zero);
    else
        _mm_store_ps(hearing, clamp_lanes(_mm_sub_ps(one, _mm_div_ps(d, _mm_set1_ps(hearing_range))), 0.0f, 1.0f));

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
    for (; i + 4 <= count; i += 4)
        sense_four(position, narrow, points + i, visibility, smell_range, hearing_range, view, out + i);
#endif
    for (; i < count; ++i)
        out[i] = ai_senses(position, narrow, points[i], visibility, smell_range, hearing_range, view);
}
