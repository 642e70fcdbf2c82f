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

struct cd_slab4_t {
    f32 o[3];          // the segment's start
    f32 inv[3];        // 1 / its delta per axis; a zero (or one whose inverse overflows) becomes
                       //   +-1e30 of its sign, so the products stay finite
    int near_row[3];   // the row a segment entering along each axis meets first
    int far_row[3];    // the row it leaves by
#if defined(__SSE2__)
    __m128 ox, oy, oz, ix, iy, iz;   // the same, one per lane
#endif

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
#if defined(__SSE2__)
        ox = _mm_set1_ps(o[0]);
        oy = _mm_set1_ps(o[1]);
        oz = _mm_set1_ps(o[2]);
        ix = _mm_set1_ps(inv[0]);
        iy = _mm_set1_ps(inv[1]);
        iz = _mm_set1_ps(inv[2]);
#endif
    }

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
