// Primitive tests that the shapes and the map collision share: segment/triangle,
// triangle/triangle, sphere/triangle, sphere/sphere and segment/sphere. All work in the
// caller's frame and accept degenerate input (zero-length segments, zero-area triangles)
// with a plain miss.
#pragma once

#include "tolv/vmath.h"

// Two-sided segment start + t * delta against triangle (a, b, c); on a hit t in [0, 1] is
// written. A segment in the triangle's plane (|det| <= 1e-6) misses, and so does one whose
// products overflow to no number (a segment 1e30 long): a hit needs each bound to hold.
[[nodiscard]] bool seg_triangle_test(const vec3* a, const vec3* b, const vec3* c, const vec3* start,
                                     const vec3* delta, float* t);
// Overlap of two triangles (interval test on the line where their planes meet).
[[nodiscard]] bool tri_tri_overlap(const vec3* a0, const vec3* a1, const vec3* a2, const vec3* b0,
                                   const vec3* b1, const vec3* b2);
// Overlap of two triangles that lie in one plane with normal n (edges cross, or one holds a
// corner of the other).
[[nodiscard]] bool coplanar_tri_tri(const vec3* n, const vec3* a0, const vec3* a1, const vec3* a2,
                                    const vec3* b0, const vec3* b1, const vec3* b2);
[[nodiscard]] bool sphere_triangle_overlap(const vec3* a, const vec3* b, const vec3* c,
                                           const vec3* centre, float radius);
// True when the spheres overlap; touching spheres do not.
[[nodiscard]] bool sphere_sphere_overlap(const vec3* c1, float r1, const vec3* c2, float r2);
// segment_reaches_sphere in double precision, for lengths whose squares overflow a float.
[[nodiscard]] bool segment_reaches_sphere_far(const vec3* start, const vec3* end, const vec3* centre, float radius);
// True when the segment start-end comes within radius of centre (an end exactly on the sphere
// beyond the closest approach does not count). Inline: a sweep's broad phase asks it of every
// body near the path. Ends so far apart, or so far from the centre, that a square overflows
// (past 1.8e19 units) are taken in double precision.
[[nodiscard]] inline bool segment_reaches_sphere(const vec3* start, const vec3* end, const vec3* centre, float radius)
{
    constexpr float float_most = 3.4028235e38f;
    const float r2 = radius * radius;
    const vec3 w = *centre - *start;
    const float ww = w.length_sq();
    if (ww <= r2) return true;
    const vec3 e = *end - *start;
    if (!(ww <= float_most) || !(e.length_sq() <= float_most))
        return segment_reaches_sphere_far(start, end, centre, radius);
    const float we = w.dot(e);
    if (we < 0.0f) return false;
    const float ee = e.length_sq();
    if (!(ee > 0.0f)) return false;   // a point segment outside the sphere
    if (we < ee) return (w - e * (we / ee)).length_sq() <= r2;
    return (*centre - *end).length_sq() < r2;
}
