// Three-vectors, quaternions and matrix rows in the four lanes of one vector register, for the
// arithmetic a body step repeats on every moving body (its integrator, its matrices, the turn of
// its box). Every operation does, lane by lane, the very products and sums of the scalar forms
// in vmath.h and cd_rot3.h in the same order, so the results are the same to the last bit; the
// lanes only do them side by side. Without SSE2 the lanes are four plain floats.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "tolv/types.h"
#include "tolv/vmath.h"

struct cd_lanes_t {
#if defined(__SSE2__)
    __m128 v;
#else
    float v[4];
#endif
};

#if defined(__SSE2__)

inline cd_lanes_t operator+(cd_lanes_t a, cd_lanes_t b) { return {_mm_add_ps(a.v, b.v)}; }
inline cd_lanes_t operator-(cd_lanes_t a, cd_lanes_t b) { return {_mm_sub_ps(a.v, b.v)}; }
inline cd_lanes_t operator*(cd_lanes_t a, cd_lanes_t b) { return {_mm_mul_ps(a.v, b.v)}; }
inline cd_lanes_t operator^(cd_lanes_t a, cd_lanes_t b) { return {_mm_xor_ps(a.v, b.v)}; }
inline cd_lanes_t cd_lanes(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
inline cd_lanes_t cd_splat(float s) { return {_mm_set1_ps(s)}; }
// v < lo ? v : lo and v > hi ? v : hi, lane by lane (the first operand loses ties and NaNs).
inline cd_lanes_t cd_min(cd_lanes_t v, cd_lanes_t lo) { return {_mm_min_ps(v.v, lo.v)}; }
inline cd_lanes_t cd_max(cd_lanes_t v, cd_lanes_t hi) { return {_mm_max_ps(v.v, hi.v)}; }
inline float cd_lane0(cd_lanes_t a) { return _mm_cvtss_f32(a.v); }
// Lanes picked from a: lane i of the result is lane index_i of a.
template <int i0, int i1, int i2, int i3>
inline cd_lanes_t cd_pick(cd_lanes_t a)
{
    return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(i3, i2, i1, i0))};
}
// The first three lanes of a with the fourth of b.
inline cd_lanes_t cd_xyz_w(cd_lanes_t a, cd_lanes_t b)
{
    const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    return {_mm_or_ps(_mm_and_ps(keep, a.v), _mm_andnot_ps(keep, b.v))};
}
// Lanes 0 to 2 of a and b equal (a NaN equals nothing; -0 equals 0).
inline bool cd_xyz_equal(cd_lanes_t a, cd_lanes_t b) { return (_mm_movemask_ps(_mm_cmpeq_ps(a.v, b.v)) & 7) == 7; }
inline cd_lanes_t cd_load4(const float* p) { return {_mm_loadu_ps(p)}; }
inline void cd_store4(float* p, cd_lanes_t a) { _mm_storeu_ps(p, a.v); }
// Three floats into lanes 0 to 2, lane 3 zero; reads only the twelve bytes.
inline cd_lanes_t cd_load3(const vec3& p)
{
    const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&p.x)));
    return {_mm_movelh_ps(xy, _mm_load_ss(&p.z))};
}
inline void cd_store3(vec3* p, cd_lanes_t a)
{
    _mm_store_sd(reinterpret_cast<double*>(&p->x), _mm_castps_pd(a.v));
    _mm_store_ss(&p->z, _mm_movehl_ps(a.v, a.v));
}
// Lanes 0 and 1 to p[0] and p[1]; lanes 0 to 2 to p[0] to p[2].
inline void cd_store2(float* p, cd_lanes_t a) { _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(a.v)); }
inline void cd_store3(float* p, cd_lanes_t a)
{
    cd_store2(p, a);
    _mm_store_ss(p + 2, _mm_movehl_ps(a.v, a.v));
}
// sqrt and division of lane 0, as the scalar std::sqrt and / (both correctly rounded).
inline float cd_inv_sqrt_exact(float sq)
{
    const __m128 s = _mm_sqrt_ss(_mm_set_ss(sq));
    return _mm_cvtss_f32(_mm_div_ss(_mm_set_ss(1.0f), s));
}

#else

inline cd_lanes_t operator+(cd_lanes_t a, cd_lanes_t b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline cd_lanes_t operator-(cd_lanes_t a, cd_lanes_t b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
inline cd_lanes_t operator*(cd_lanes_t a, cd_lanes_t b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
inline cd_lanes_t operator^(cd_lanes_t a, cd_lanes_t b)
{
    cd_lanes_t o;
    for (int i = 0; i < 4; ++i) {
        u32 x, y;
        std::memcpy(&x, &a.v[i], 4);
        std::memcpy(&y, &b.v[i], 4);
        x ^= y;
        std::memcpy(&o.v[i], &x, 4);
    }
    return o;
}
inline cd_lanes_t cd_lanes(float a, float b, float c, float d) { return {{a, b, c, d}}; }
inline cd_lanes_t cd_min(cd_lanes_t v, cd_lanes_t lo)
{
    return {{v.v[0] < lo.v[0] ? v.v[0] : lo.v[0], v.v[1] < lo.v[1] ? v.v[1] : lo.v[1], v.v[2] < lo.v[2] ? v.v[2] : lo.v[2],
             v.v[3] < lo.v[3] ? v.v[3] : lo.v[3]}};
}
inline cd_lanes_t cd_max(cd_lanes_t v, cd_lanes_t hi)
{
    return {{v.v[0] > hi.v[0] ? v.v[0] : hi.v[0], v.v[1] > hi.v[1] ? v.v[1] : hi.v[1], v.v[2] > hi.v[2] ? v.v[2] : hi.v[2],
             v.v[3] > hi.v[3] ? v.v[3] : hi.v[3]}};
}
inline cd_lanes_t cd_splat(float s) { return {{s, s, s, s}}; }
inline float cd_lane0(cd_lanes_t a) { return a.v[0]; }
template <int i0, int i1, int i2, int i3>
inline cd_lanes_t cd_pick(cd_lanes_t a)
{
    return {{a.v[i0], a.v[i1], a.v[i2], a.v[i3]}};
}
inline cd_lanes_t cd_xyz_w(cd_lanes_t a, cd_lanes_t b) { return {{a.v[0], a.v[1], a.v[2], b.v[3]}}; }
inline bool cd_xyz_equal(cd_lanes_t a, cd_lanes_t b) { return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2]; }
inline cd_lanes_t cd_load4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void cd_store4(float* p, cd_lanes_t a) { std::memcpy(p, a.v, sizeof a.v); }
inline cd_lanes_t cd_load3(const vec3& p) { return {{p.x, p.y, p.z, 0.0f}}; }
inline void cd_store3(vec3* p, cd_lanes_t a) { *p = vec3(a.v[0], a.v[1], a.v[2]); }
inline void cd_store2(float* p, cd_lanes_t a) { std::memcpy(p, a.v, 2 * sizeof(float)); }
inline void cd_store3(float* p, cd_lanes_t a) { std::memcpy(p, a.v, 3 * sizeof(float)); }
inline float cd_inv_sqrt_exact(float sq) { return 1.0f / std::sqrt(sq); }

#endif

// -a, lane by lane (the sign flipped, as unary minus: -0 stays apart from 0 - 0).
inline cd_lanes_t cd_neg(cd_lanes_t a) { return cd_lanes(-0.0f, -0.0f, -0.0f, -0.0f) ^ a; }

inline cd_lanes_t cd_load_quat(const quat_t& q) { return cd_load4(&q.x); }
inline void cd_store_quat(quat_t* q, cd_lanes_t a) { cd_store4(&q->x, a); }
inline cd_lanes_t cd_load_row(const mat4& m, int i) { return cd_load4(m.m[i]); }
inline void cd_store_row(mat4* m, int i, cd_lanes_t a) { cd_store4(m->m[i], a); }

// a x b in lanes 0 to 2, as vec3::cross.
inline cd_lanes_t cd_cross(cd_lanes_t a, cd_lanes_t b)
{
    return cd_pick<1, 2, 0, 3>(a) * cd_pick<2, 0, 1, 3>(b) - cd_pick<2, 0, 1, 3>(a) * cd_pick<1, 2, 0, 3>(b);
}

// r0 * v.x + r1 * v.y + r2 * v.z over the lanes: v carried by the rows r (cd_rot3_t::turn, and
// cd_turn_by with a matrix's first three rows), or by the columns (cd_rot3_t::turn_back).
inline cd_lanes_t cd_mix3(cd_lanes_t v, cd_lanes_t r0, cd_lanes_t r1, cd_lanes_t r2)
{
    return cd_pick<0, 0, 0, 0>(v) * r0 + cd_pick<1, 1, 1, 1>(v) * r1 + cd_pick<2, 2, 2, 2>(v) * r2;
}

// x*x + y*y + z*z + w*w of a quaternion's lanes, summed in that order as quat_t::normalize does.
inline float cd_quat_length_sq(cd_lanes_t q)
{
    const cd_lanes_t s = q * q;
    return cd_lane0(s + cd_pick<1, 1, 1, 1>(s) + cd_pick<2, 2, 2, 2>(s) + cd_pick<3, 3, 3, 3>(s));
}

// quat_t::normalize on lanes: a zero or non-finite quaternion becomes no rotation.
inline cd_lanes_t cd_quat_normalized(cd_lanes_t q)
{
    const float sq = cd_quat_length_sq(q);
    if (!(sq > 0.0f) || !std::isfinite(sq)) return cd_lanes(0.0f, 0.0f, 0.0f, 1.0f);
    return q * cd_splat(cd_inv_sqrt_exact(sq));
}

// The rows of a unit quaternion's rotation (cd_rot3_t) and its columns (the rows of the inverse),
// lane 3 zero in each.
struct cd_rot_lanes_t {
    cd_lanes_t row[3];
    cd_lanes_t col[3];

    explicit cd_rot_lanes_t(const quat_t& q)
    {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        const float m00 = 1.0f - 2.0f * (yy + zz), m01 = 2.0f * (xy + wz), m02 = 2.0f * (xz - wy);
        const float m10 = 2.0f * (xy - wz), m11 = 1.0f - 2.0f * (xx + zz), m12 = 2.0f * (yz + wx);
        const float m20 = 2.0f * (xz + wy), m21 = 2.0f * (yz - wx), m22 = 1.0f - 2.0f * (xx + yy);
        row[0] = cd_lanes(m00, m01, m02, 0.0f);
        row[1] = cd_lanes(m10, m11, m12, 0.0f);
        row[2] = cd_lanes(m20, m21, m22, 0.0f);
        col[0] = cd_lanes(m00, m10, m20, 0.0f);
        col[1] = cd_lanes(m01, m11, m21, 0.0f);
        col[2] = cd_lanes(m02, m12, m22, 0.0f);
    }
    // cd_rot3_t::turn and turn_back.
    cd_lanes_t turn(cd_lanes_t v) const { return cd_mix3(v, row[0], row[1], row[2]); }
    cd_lanes_t turn_back(cd_lanes_t v) const { return cd_mix3(v, col[0], col[1], col[2]); }
};
