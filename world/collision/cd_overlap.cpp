#include "world/collision/cd_overlap.h"

#include <cmath>

namespace {

constexpr float det_epsilon = 1e-6f;     // |det| at or below: segment parallel to the triangle
constexpr float plane_epsilon = 1e-6f;   // corner distances at or below count as on the plane

// Index of the largest of |n.x|, |n.y|, |n.z|: the axis a plane is projected along.
int axis_importance(const vec3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az) return 0;
    return ay >= az ? 1 : 2;
}

struct p2_t {
    float u, v;
};

p2_t project(const vec3& p, int drop)
{
    if (drop == 0) return {p.y, p.z};
    if (drop == 1) return {p.x, p.z};
    return {p.x, p.y};
}

float orient(const p2_t& a, const p2_t& b, const p2_t& c)
{
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

bool on_segment(const p2_t& a, const p2_t& b, const p2_t& p)
{
    return std::fmin(a.u, b.u) <= p.u && p.u <= std::fmax(a.u, b.u) && std::fmin(a.v, b.v) <= p.v &&
           p.v <= std::fmax(a.v, b.v);
}

// 2D segments a-b and c-d meet (touching included).
bool segments_cross(const p2_t& a, const p2_t& b, const p2_t& c, const p2_t& d)
{
    const float o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    if (o1 == 0 && on_segment(a, b, c)) return true;
    if (o2 == 0 && on_segment(a, b, d)) return true;
    if (o3 == 0 && on_segment(c, d, a)) return true;
    if (o4 == 0 && on_segment(c, d, b)) return true;
    return false;
}

// p inside or on the 2D triangle (either winding).
bool point_inside_triangle(const p2_t& p, const p2_t& a, const p2_t& b, const p2_t& c)
{
    const float d1 = orient(a, b, p), d2 = orient(b, c, p), d3 = orient(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Interval of one triangle on the line of the two planes: the lone corner (d0 on its own side)
// against the other two.
void interval(float p0, float p1, float p2, float d0, float d1, float d2, float* lo, float* hi)
{
    const float i0 = p0 + (p1 - p0) * d0 / (d0 - d1);
    const float i1 = p0 + (p2 - p0) * d0 / (d0 - d2);
    *lo = std::fmin(i0, i1);
    *hi = std::fmax(i0, i1);
}

// false when the corners all lie on the plane (coplanar triangles).
bool compute_interval(const float p[3], const float d[3], float* lo, float* hi)
{
    if (d[0] * d[1] > 0.0f) interval(p[2], p[0], p[1], d[2], d[0], d[1], lo, hi);
    else if (d[0] * d[2] > 0.0f) interval(p[1], p[0], p[2], d[1], d[0], d[2], lo, hi);
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f) interval(p[0], p[1], p[2], d[0], d[1], d[2], lo, hi);
    else if (d[1] != 0.0f) interval(p[1], p[0], p[2], d[1], d[0], d[2], lo, hi);
    else if (d[2] != 0.0f) interval(p[2], p[0], p[1], d[2], d[0], d[1], lo, hi);
    else return false;
    return true;
}

}  // namespace

bool seg_triangle_test(const vec3* a, const vec3* b, const vec3* c, const vec3* start, const vec3* delta, float* t)
{
    const vec3 e1 = *b - *a;
    const vec3 e2 = *c - *a;
    const vec3 p = delta->cross(e2);
    const float det = e1.dot(p);
    const vec3 s = *start - *a;
    const vec3 q = s.cross(e1);
    const float u = s.dot(p);
    const float v = delta->dot(q);
    // Each bound must hold: a product that overflowed to no number holds none.
    if (det > det_epsilon) {
        if (!(u >= 0.0f && u <= det && v >= 0.0f && u + v <= det)) return false;
    } else if (det < -det_epsilon) {
        if (!(u <= 0.0f && u >= det && v <= 0.0f && u + v >= det)) return false;
    } else {
        return false;   // parallel, degenerate triangle, zero segment, or not a number
    }
    const float ti = e2.dot(q) / det;
    if (!(ti >= 0.0f && ti <= 1.0f)) return false;
    *t = ti;
    return true;
}

bool coplanar_tri_tri(const vec3* n, const vec3* a0, const vec3* a1, const vec3* a2, const vec3* b0,
                      const vec3* b1, const vec3* b2)
{
    const int drop = axis_importance(*n);
    const p2_t a[3] = {project(*a0, drop), project(*a1, drop), project(*a2, drop)};
    const p2_t b[3] = {project(*b0, drop), project(*b1, drop), project(*b2, drop)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (segments_cross(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3])) return true;
    return point_inside_triangle(a[0], b[0], b[1], b[2]) || point_inside_triangle(b[0], a[0], a[1], a[2]);
}

bool tri_tri_overlap(const vec3* a0, const vec3* a1, const vec3* a2, const vec3* b0, const vec3* b1,
                     const vec3* b2)
{
    const vec3 n1 = (*a1 - *a0).cross(*a2 - *a0);
    const float w1 = -n1.dot(*a0);
    float db[3] = {n1.dot(*b0) + w1, n1.dot(*b1) + w1, n1.dot(*b2) + w1};
    for (float& d : db)
        if (std::fabs(d) <= plane_epsilon) d = 0.0f;
    if (db[0] * db[1] > 0.0f && db[0] * db[2] > 0.0f) return false;

    const vec3 n2 = (*b1 - *b0).cross(*b2 - *b0);
    const float w2 = -n2.dot(*b0);
    float da[3] = {n2.dot(*a0) + w2, n2.dot(*a1) + w2, n2.dot(*a2) + w2};
    for (float& d : da)
        if (std::fabs(d) <= plane_epsilon) d = 0.0f;
    if (da[0] * da[1] > 0.0f && da[0] * da[2] > 0.0f) return false;

    if (db[0] == 0.0f && db[1] == 0.0f && db[2] == 0.0f) return coplanar_tri_tri(&n1, a0, a1, a2, b0, b1, b2);

    const vec3 dir = n1.cross(n2);
    const int k = axis_importance(dir);
    const float pa[3] = {(*a0)[k], (*a1)[k], (*a2)[k]};
    const float pb[3] = {(*b0)[k], (*b1)[k], (*b2)[k]};
    float alo, ahi, blo, bhi;
    if (!compute_interval(pa, da, &alo, &ahi)) return coplanar_tri_tri(&n2, a0, a1, a2, b0, b1, b2);
    if (!compute_interval(pb, db, &blo, &bhi)) return coplanar_tri_tri(&n1, a0, a1, a2, b0, b1, b2);
    return !(ahi < blo || bhi < alo);
}

// The distance is taken at the line's nearest point to the centre, never as the difference of
// |w|^2 and the squared projection: far from the start those two are large and nearly equal,
// and their float difference loses the few hundredths that decide a glancing segment.
bool sphere_triangle_overlap(const vec3* a, const vec3* b, const vec3* c, const vec3* centre, float radius)
{
    if (segment_reaches_sphere(a, b, centre, radius) || segment_reaches_sphere(b, c, centre, radius) ||
        segment_reaches_sphere(c, a, centre, radius))
        return true;
    const vec3 n = (*c - *a).cross(*b - *a);
    const float nn = n.length_sq();
    if (!(nn > 0.0f)) return false;   // zero area: the edges above were all of it
    const float s = (*a - *centre).dot(n);
    if (radius * radius < s * s / nn) return false;
    const vec3 on_plane = *centre + n * (s / nn);
    const int drop = axis_importance(n);
    return point_inside_triangle(project(on_plane, drop), project(*a, drop), project(*b, drop), project(*c, drop));
}

bool segment_reaches_sphere_far(const vec3* start, const vec3* end, const vec3* centre, float radius)
{
    // The inline test's steps, in double: the squares of finite floats stay finite there.
    double w[3], e[3], ww = 0.0, we = 0.0, ee = 0.0;
    for (int k = 0; k < 3; ++k) {
        w[k] = double((*centre)[k]) - double((*start)[k]);
        e[k] = double((*end)[k]) - double((*start)[k]);
        ww += w[k] * w[k];
        we += w[k] * e[k];
        ee += e[k] * e[k];
    }
    const double r2 = double(radius) * double(radius);
    if (ww <= r2) return true;
    if (we < 0.0 || !(ee > 0.0)) return false;
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double off = we < ee ? w[k] - e[k] * (we / ee) : double((*centre)[k]) - double((*end)[k]);
        d2 += off * off;
    }
    return we < ee ? d2 <= r2 : d2 < r2;
}

bool sphere_sphere_overlap(const vec3* c1, float r1, const vec3* c2, float r2)
{
    const float r = r1 + r2;
    return r * r > (*c1 - *c2).length_sq();
}
