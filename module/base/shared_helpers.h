// Small helpers that every part of the module uses: vector arithmetic on vec3, record copies of
// quaternions and placements, the point transform by an axial_t and the bounds of a box turned
// by one, the 4x4 product into a separate output, and the bounded string copy.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tolv/vmath.h"
#include "tolv/vtext.h"

// a += b
inline void vec3_add_to(vec3& a, const vec3& b) { a += b; }
inline vec3 vec3_add(const vec3& a, const vec3& b) { return a + b; }
inline vec3 vec3_sub(const vec3& a, const vec3& b) { return a - b; }
// a + s * b
inline vec3 vec3_add_scaled(const vec3& a, float s, const vec3& b) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
// a - s * b
inline vec3 vec3_sub_scaled(const vec3& a, float s, const vec3& b) { return {a.x - s * b.x, a.y - s * b.y, a.z - s * b.z}; }
inline vec3 vec3_scale(float s, const vec3& a) { return a * s; }
inline vec3 vec3_neg(const vec3& a) { return -a; }
inline vec3 vec3_cross(const vec3& a, const vec3& b) { return a.cross(b); }
inline float vec3_len_sq(const vec3& a) { return a.length_sq(); }
inline float vec3_dist_sq(const vec3& a, const vec3& b) { return (a - b).length_sq(); }
// Unit length by the reciprocal square root; a zero vector stays zero.
inline void vec3_normalize(vec3& a) { (void)a.normalize(); }
// Component-wise minimum / maximum into a; on equal components either value is the same.
inline void vec3_min_to(vec3& a, const vec3& b) { a = vec3::min(a, b); }
inline void vec3_max_to(vec3& a, const vec3& b) { a = vec3::max(a, b); }
// a + (b - a) * t
inline vec3 vec3_lerp(const vec3& a, const vec3& b, float t) { return vec3::lerp(a, b, t); }
// Largest whole number not above f (-0.5 gives -1).
inline float float_floor(float f) { return std::floor(f); }

// Copies of records, kept as plain memory copies of their fixed sizes.
inline void quat_copy(quat_t* dst, const quat_t* src)
{
    static_assert(sizeof(quat_t) == 16);
    std::memcpy(dst, src, 16);
}
inline void vec4_copy(vec4* dst, const vec4* src)
{
    static_assert(sizeof(vec4) == 16);
    std::memcpy(dst, src, 16);
}
inline void placement_copy(placement_t* dst, const placement_t* src)
{
    static_assert(sizeof(placement_t) == 32);
    std::memcpy(dst, src, 32);
}

// Point from the frame of xf into its outer frame: rotated by the 3x3 block, then moved by the
// translation row.
inline vec3 axial_mult_point(const axial_t& xf, const vec3& p)
{
    vec3 r;
    _mult_normal_matrix_fast(&xf.m, &p, sizeof(vec3), &r, sizeof(vec3), 1);
    return {r.x + xf.m.m[3][0], r.y + xf.m.m[3][1], r.z + xf.m.m[3][2]};
}

// Half the sides of the axis-aligned box around the box of half sides half in the frame of xf
// (scaled and turned by its 3x3 block), each no more than cap: what a query around a turned box
// needs, often much less than the cube around its sphere.
inline vec3 axial_box_extent(const axial_t& xf, const vec3& half, float cap)
{
    float e[3];
    for (int c = 0; c < 3; ++c)
        e[c] = std::fmin(cap, std::fabs(xf.m.m[0][c]) * half.x + std::fabs(xf.m.m[1][c]) * half.y +
                                  std::fabs(xf.m.m[2][c]) * half.z);
    return {e[0], e[1], e[2]};
}

// out = a * b (a first, then b); out may be a or b, the product is built apart and copied.
inline void mat4_mult(const mat4& a, const mat4& b, mat4* out)
{
    mat4 r;
    mult_matrix_matrix_no(&a, &b, &r);
    *out = r;
}

// Formats into a fixed buffer of display text: a text longer than the buffer is shown cut (still
// terminated) rather than refused. Answers whether the whole text fitted.
inline bool format_cut(char* out, u32 size, const char* format, ...) __attribute__((format(printf, 3, 4)));
inline bool format_cut(char* out, u32 size, const char* format, ...)
{
    if (size == 0) return false;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(out, size, format, args);
    va_end(args);
    return written >= 0 && static_cast<u32>(written) < size;
}

// Copies at most size - 1 characters of src and always terminates (size 0 writes nothing).
// Returns the end: the terminator's place in dst.
inline char* strncpy_term(char* dst, const char* src, u32 size)
{
    if (size == 0) return dst;
    char* end = v_stpncpy(dst, src ? src : "", size - 1);
    *end = '\0';
    return end;
}
