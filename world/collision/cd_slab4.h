// A segment prepared for slab tests against four boxes at once, the boxes given as rows of four
// (min x, max x, min y, max y, min z, max z; slot k of every row is box k), as the four-wide
// tree walks keep their nodes. One vector test meets all four boxes.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>

#include "tolv/types.h"
#include "tolv/vmath.h"

// Whether every coordinate of a point is a finite number. A segment, point or box with a
// coordinate that is not (a NaN, an infinity) meets nothing: the walks and queries answer it
// before any test, since the slab tests below drop a NaN operand and would meet every box.
inline bool cd_finite(const vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Whether the segment from-to is one a walk can take: both ends finite and the step between
// them too (ends near the float range's edges can lie an infinite step apart).
inline bool cd_finite_segment(const vec3& from, const vec3& to)
{
    return cd_finite(from) && cd_finite(to) && cd_finite(to - from);
}

// Bit k set when slot k of a four-wide node holds a child. A child word of 0 names no child
// (node 0 is the root, nobody's child); where a node also counts what each child holds, a slot
// with a count holds one whatever its child word. Every walk masks its slab test with it, so
// an unused slot is never met, whatever the segment.
inline int cd_slots_used(const u32* child)
{
    return (child[0] != 0 ? 1 : 0) | (child[1] != 0 ? 2 : 0) | (child[2] != 0 ? 4 : 0) | (child[3] != 0 ? 8 : 0);
}
inline int cd_slots_used(const u32* child, const u32* count)
{
    return (child[0] | count[0] ? 1 : 0) | (child[1] | count[1] ? 2 : 0) | (child[2] | count[2] ? 4 : 0) |
           (child[3] | count[3] ? 8 : 0);
}

struct cd_slab4_t {
    int near_row[3];   // the row a segment entering along each axis meets first
    int far_row[3];    // the row it leaves by
#if defined(__SSE2__)
    __m128 ox, oy, oz;   // the segment's start, one axis per register in every lane
    __m128 ix, iy, iz;   // 1 / its delta per axis; a zero (or one whose inverse overflows)
                         //   becomes +-1e30 of its sign, so the products stay finite

    // The three inverses at once: a division is exact to the last bit in a lane as alone.
    cd_slab4_t(const vec3& start, const vec3& delta)
    {
        const __m128 sign_bit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
        const __m128 limit = _mm_set1_ps(1e30f);
        const __m128 d = _mm_setr_ps(delta.x, delta.y, delta.z, 1.0f);
        const __m128 big = _mm_or_ps(limit, _mm_and_ps(d, sign_bit));   // +-1e30 of d's sign
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), d);
        // An infinite inverse (a zero delta) or a NaN fails the test and takes the bound.
        const __m128 finite = _mm_cmple_ps(_mm_andnot_ps(sign_bit, inv), limit);
        const __m128 i = _mm_or_ps(_mm_and_ps(finite, inv), _mm_andnot_ps(finite, big));
        const int negative = _mm_movemask_ps(_mm_cmplt_ps(i, _mm_setzero_ps()));
        for (int k = 0; k < 3; ++k) {
            const int back = (negative >> k) & 1;
            near_row[k] = 2 * k + back;
            far_row[k] = 2 * k + 1 - back;
        }
        ox = _mm_set1_ps(start.x);
        oy = _mm_set1_ps(start.y);
        oz = _mm_set1_ps(start.z);
        ix = _mm_shuffle_ps(i, i, _MM_SHUFFLE(0, 0, 0, 0));
        iy = _mm_shuffle_ps(i, i, _MM_SHUFFLE(1, 1, 1, 1));
        iz = _mm_shuffle_ps(i, i, _MM_SHUFFLE(2, 2, 2, 2));
    }
#else
    f32 o[3];          // the segment's start
    f32 inv[3];        // 1 / its delta per axis; a zero (or one whose inverse overflows) becomes
                       //   +-1e30 of its sign, so the products stay finite

    cd_slab4_t(const vec3& start, const vec3& delta)
    {
        for (int k = 0; k < 3; ++k) {
            o[k] = start[k];
            const f32 d = delta[k];
            inv[k] = d != 0.0f ? 1.0f / d : std::copysign(1e30f, d);
            if (!(std::fabs(inv[k]) <= 1e30f)) inv[k] = std::copysign(1e30f, d);
            near_row[k] = inv[k] >= 0.0f ? 2 * k : 2 * k + 1;
            far_row[k] = inv[k] >= 0.0f ? 2 * k + 1 : 2 * k;
        }
    }
#endif

    // Bit k set when the segment meets box k between fractions 0 and limit: its entry no later
    // than its exit times slack (a hair over 1 keeps rounding from turning a grazing segment
    // away). enter[k] gets the entry fraction of every box (16-aligned, four floats).
    int enter(const f32 (*box)[4], f32 limit, f32 slack, f32* enter) const
    {
#if defined(__SSE2__)
        const __m128 nx = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[near_row[0]]), ox), ix);
        const __m128 fx = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[far_row[0]]), ox), ix);
        const __m128 ny = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[near_row[1]]), oy), iy);
        const __m128 fy = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[far_row[1]]), oy), iy);
        const __m128 nz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[near_row[2]]), oz), iz);
        const __m128 fz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[far_row[2]]), oz), iz);
        const __m128 tn = _mm_max_ps(_mm_max_ps(nx, ny), _mm_max_ps(nz, _mm_setzero_ps()));
        const __m128 tf = _mm_mul_ps(_mm_min_ps(_mm_min_ps(fx, fy), _mm_min_ps(fz, _mm_set1_ps(limit))),
                                     _mm_set1_ps(slack));
        _mm_store_ps(enter, tn);
        return _mm_movemask_ps(_mm_cmple_ps(tn, tf));
#else
        int mask = 0;
        for (int k = 0; k < 4; ++k) {
            f32 tn = 0.0f, tf = limit;
            for (int a = 0; a < 3; ++a) {
                tn = std::fmax(tn, (box[near_row[a]][k] - o[a]) * inv[a]);
                tf = std::fmin(tf, (box[far_row[a]][k] - o[a]) * inv[a]);
            }
            enter[k] = tn;
            if (tn <= tf * slack) mask |= 1 << k;
        }
        return mask;
#endif
    }
};
