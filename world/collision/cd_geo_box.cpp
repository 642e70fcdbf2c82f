#include "world/collision/cd_geo_box.h"

#include <cmath>
#include <utility>

#include "module/base/host_table.h"
#include "world/collision/cd_lanes.h"
#include "world/collision/cd_overlap.h"
#include "world/collision/cd_rot3.h"

namespace {

constexpr u32 box_triangles = 12;

// Corners of each triangle (feature id = row) and the face plane it lies on. Seen from outside
// a face, its triangles run clockwise.
constexpr u8 box_tri_corners[box_triangles][3] = {
    {2, 6, 5}, {2, 5, 1}, {4, 7, 3}, {4, 3, 0}, {4, 5, 6}, {4, 6, 7},
    {2, 1, 0}, {2, 0, 3}, {0, 1, 5}, {0, 5, 4}, {6, 2, 3}, {6, 3, 7},
};
constexpr u8 box_tri_plane[box_triangles] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};

// A plane carried by a rigid transform: its normal turned, its w re-derived from a moved point.
vec4 transform_plane(const mat4& m, const vec4& pl)
{
    const vec3 n(pl.x, pl.y, pl.z);
    const vec3 on = n * -pl.w;
    const vec3 n2 = mult_normal(m, n);
    const vec3 p2 = mult_point(m, on);
    return {n2.x, n2.y, n2.z, -n2.dot(p2)};
}

// Separating axis a (from the cross of an edge with a box axis): the triangle's projections
// p0, p1 against the box's radius r.
bool axis_separates(float p0, float p1, float r)
{
    const float lo = std::fmin(p0, p1), hi = std::fmax(p0, p1);
    return lo > r || hi < -r;
}

// Triangle v0 v1 v2 against the box [-h, h] (separating axes after Akenine-Moller).
bool tri_box_overlap(const vec3& h, const vec3& v0, const vec3& v1, const vec3& v2)
{
    const vec3 e[3] = {v1 - v0, v2 - v1, v0 - v2};
    const vec3 v[3] = {v0, v1, v2};
    // Nine axes: each edge crossed with each box axis. For edge i, the two corners that are
    // not its start project differently; the projection is constant along the edge.
    for (int i = 0; i < 3; ++i) {
        const vec3& ed = e[i];
        const vec3& a = v[i];
        const vec3& c = v[(i + 2) % 3];   // the corner off the edge
        // axis x cross edge = (0, -ed.z, ed.y)
        {
            const float pa = -ed.z * a.y + ed.y * a.z, pc = -ed.z * c.y + ed.y * c.z;
            const float r = h.y * std::fabs(ed.z) + h.z * std::fabs(ed.y);
            if (axis_separates(pa, pc, r)) return false;
        }
        // axis y cross edge = (ed.z, 0, -ed.x)
        {
            const float pa = ed.z * a.x - ed.x * a.z, pc = ed.z * c.x - ed.x * c.z;
            const float r = h.x * std::fabs(ed.z) + h.z * std::fabs(ed.x);
            if (axis_separates(pa, pc, r)) return false;
        }
        // axis z cross edge = (-ed.y, ed.x, 0)
        {
            const float pa = -ed.y * a.x + ed.x * a.y, pc = -ed.y * c.x + ed.x * c.y;
            const float r = h.x * std::fabs(ed.y) + h.y * std::fabs(ed.x);
            if (axis_separates(pa, pc, r)) return false;
        }
    }
    // The box's own axes against the triangle's extent.
    for (int k = 0; k < 3; ++k) {
        const float lo = std::fmin(v0[k], std::fmin(v1[k], v2[k]));
        const float hi = std::fmax(v0[k], std::fmax(v1[k], v2[k]));
        if (lo > h[k] || hi < -h[k]) return false;
    }
    // The triangle's plane against the box: the corners farthest along and against the normal.
    const vec3 n = e[0].cross(e[1]);
    const float w = -n.dot(v0);
    vec3 near_c, far_c;
    for (int k = 0; k < 3; ++k) {
        near_c[k] = n[k] > 0.0f ? -h[k] : h[k];
        far_c[k] = n[k] > 0.0f ? h[k] : -h[k];
    }
    if (n.dot(near_c) + w > 0.0f) return false;
    return n.dot(far_c) + w >= 0.0f;
}

// The face an unturned box [-h, h] shows first to the segment o + t d within [0, 1], read from
// its slabs: the entry face, or the exit face for a start inside. 1 with the face (plane index,
// as box_tri_plane), 0 when no triangle can be struck, -1 when the slabs cannot tell the
// triangles' own answer: the crossing lies within the margin of an edge, of an end of the
// segment or of the opposite face, or the segment runs along a face plane. The margin is a
// ten-thousandth of the sizes in play, far above the rounding of the triangle tests, so a face
// named here is the one whose triangles give the nearest hit, and no other face comes as near.
int first_face(const vec3& h, const vec3& o, const vec3& d, int* face)
{
    const float len = d.length();
    const float reach = std::fmax(std::fabs(o.x), std::fmax(std::fabs(o.y), std::fabs(o.z))) +
                        std::fmax(h.x, std::fmax(h.y, h.z)) + len;
    if (!(len > 0.0f) || !(reach < 1e30f)) return -1;   // also not a number
    const float margin = 1e-4f * reach;                  // world units
    const float tm = margin / len;                       // the margin as a fraction of the segment
    float tn = -3.4e38f, tf = 3.4e38f;                   // the box's slabs
    float gn = -3.4e38f, gf = 3.4e38f;                   // the slabs of the box grown by the margin
    float enter[3] = {-3.4e38f, -3.4e38f, -3.4e38f};   // where each axis' near plane is crossed
    int near_axis = -1, far_axis = -1;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) <= 1e-30f) {   // parallel to the axis' faces, its inverse kept finite
            const float off = std::fabs(o[k]);
            if (off > h[k] + margin) return 0;   // runs beside the box
            if (off >= h[k] - margin) return -1;  // runs along a face plane
            continue;
        }
        const float inv = 1.0f / d[k];
        float a = (-h[k] - o[k]) * inv, b = (h[k] - o[k]) * inv;
        if (a > b) std::swap(a, b);
        enter[k] = a;
        const float grow = margin * std::fabs(inv);
        gn = std::fmax(gn, a - grow);
        gf = std::fmin(gf, b + grow);
        if (a > tn) {
            tn = a;
            near_axis = k;
        }
        if (b < tf) {
            tf = b;
            far_axis = k;
        }
    }
    if (gn > gf || gn > 1.0f || gf < 0.0f) return 0;   // misses even the grown box
    if (!(tf - tn > 2.0f * tm) || near_axis < 0 || far_axis < 0) return -1;
    int axis = near_axis;
    float t = tn;
    bool exit = false;
    if (!(tn > tm && tn < 1.0f - tm)) {
        if (!(tn < -tm && tf > tm)) return -1;
        if (tf > 1.0f + tm) return 0;   // starts and ends inside: no face crossed
        if (!(tf < 1.0f - tm)) return -1;
        axis = far_axis;
        t = tf;
        exit = true;
    }
    const vec3 p = o + d * t;
    for (int k = 0; k < 3; ++k) {
        if (k == axis) continue;
        if (!(std::fabs(p[k]) <= h[k] - margin)) return -1;
        // Entering, the other axes' near planes are crossed before: where they are, the segment
        // must lie clear of the entry face's slab, or a face nearly along the segment could
        // round into a nearer hit.
        if (!exit && enter[k] > -3.4e38f && !(std::fabs(d[axis]) * (tn - enter[k]) > margin)) return -1;
    }
    constexpr int plane_of[3][2] = {{1, 0}, {3, 2}, {4, 5}};   // [axis][the + side]
    *face = plane_of[axis][(d[axis] > 0.0f) == exit ? 1 : 0];
    return 1;
}

}  // namespace

cd_geo_box_t::cd_geo_box_t()
{
    kind = 3;
    set_name("cd_geo_box_t");
    flags |= 1;
    bbox.set_empty();
}

cd_geo_box_t::~cd_geo_box_t()
{
    if (tree && host->mem_sys_free) host->mem_sys_free(tree);
    tree = nullptr;
}

cd_geo_box_t* cd_geo_box_t::build(const vec3* sz, const axial_t* b, i32 mat, i32 usr)
{
    cd_geo_box_t* box = new cd_geo_box_t();
    if (!box) return nullptr;
    if (!box->build_box(sz, b, mat, usr)) {
        box->release(1);
        return nullptr;
    }
    return box;
}

bool cd_geo_box_t::build_box(const vec3* sz, const axial_t* b, i32 mat, i32 usr)
{
    if (!tree) {
        void* block = host->mem_sys_alloc ? host->mem_sys_alloc(cd_leaf_bytes(box_triangles)) : nullptr;
        if (!block) {
            log_error("cannot allocate the box's leaf");
            return false;
        }
        tree = static_cast<cd_bvleaf_t*>(block);
        tree->node.left = tree->node.right = nullptr;
        tree->count = box_triangles;
        tree->spare = 0;
        for (u32 i = 0; i < box_triangles; ++i) tree->ids[i] = i;
    }
    size = *sz;
    half_diagonal = (size * 0.5f).length();
    has_matter = mat >= 0;
    matter = static_cast<u16>(mat & 0xFFFF);
    has_user = usr >= 0;
    user = static_cast<u32>(usr);
    if (b) {
        base = *b;
        has_base = 1;
    } else {
        base.identity();
        has_base = 0;
    }
    const quat_t none = quat_t::zero();
    set_transform(&none);
    return true;
}

void cd_geo_box_t::set_transform(const quat_t* q)
{
    const vec3 h = size * 0.5f;
    quat_t r = *q;
    r.normalize();
    if (!has_base && !cd_quat_still(r)) {
        turn_about_centre(r);
        return;
    }
    const vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
                       {-h.x, h.y, -h.z},  {h.x, h.y, -h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    for (int i = 0; i < 8; ++i) corners[i] = c[i];
    const vec3 hi = h, lo = -h;
    construct_equation(hi, vec3{1, 0, 0}, &planes[0]);
    construct_equation(lo, vec3{-1, 0, 0}, &planes[1]);
    construct_equation(hi, vec3{0, 1, 0}, &planes[2]);
    construct_equation(lo, vec3{0, -1, 0}, &planes[3]);
    construct_equation(lo, vec3{0, 0, -1}, &planes[4]);
    construct_equation(hi, vec3{0, 0, 1}, &planes[5]);

    if (has_base) {
        local = base;
        has_rotation = 1;
        if (!r.is_zero()) {
            axial_t turn;
            r.get_matrix_pair(&turn.m, &turn.inv);
            local.mult_i(turn);
        }
    } else {
        has_rotation = 0;
    }
    if (has_rotation) {
        for (vec3& p : corners) p = mult_point(local.m, p);
        for (vec4& p : planes) p = transform_plane(local.m, p);
    }
    if (!tree) return;
    if (parent) {
        refit_node(&tree->node);   // the parent answers for the leaf's features
    } else {
        // Every corner belongs to a triangle of the leaf, so the corners' bounds are the
        // triangles' union: a turn costs eight extensions instead of thirty-six.
        tree->node.set_empty();
        tree->node.extend(corners, 8);
    }
    fit_bounds();
}

void cd_geo_box_t::turn_about_centre(const quat_t& r)
{
    // The turned axes scaled by the half size give every corner as a sum; a face keeps its
    // distance from the centre and takes the turned axis as its normal. All in lanes, with the
    // arithmetic of the scalar forms.
    const cd_rot_lanes_t m(r);
    const vec3 h = size * 0.5f;
    const cd_lanes_t ax = m.row[0] * cd_splat(h.x), ay = m.row[1] * cd_splat(h.y), az = m.row[2] * cd_splat(h.z);
    const cd_lanes_t nx = cd_neg(ax);
    const cd_lanes_t c[8] = {nx - ay - az, ax - ay - az, ax - ay + az, nx - ay + az,
                             nx + ay - az, ax + ay - az, ax + ay + az, nx + ay + az};
    for (int i = 0; i < 8; ++i) cd_store3(&corners[i], c[i]);
    for (int k = 0; k < 3; ++k) {
        const cd_lanes_t d = cd_splat(-h[k]);
        const cd_lanes_t out = cd_xyz_w(m.row[k], d), in = cd_xyz_w(cd_neg(m.row[k]), d);
        cd_store4(&planes[2 * k].x, k == 2 ? in : out);       // +x, +y, then -z
        cd_store4(&planes[2 * k + 1].x, k == 2 ? out : in);   // -x, -y, then +z
    }
    const cd_lanes_t last = cd_lanes(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        cd_store_row(&local.m, i, m.row[i]);
        cd_store_row(&local.inv, i, m.col[i]);
    }
    cd_store_row(&local.m, 3, last);
    cd_store_row(&local.inv, 3, last);
    has_rotation = 1;
    if (!tree) return;
    if (parent) {
        refit_node(&tree->node);   // the parent answers for the leaf's features
        fit_bounds();
        return;
    }
    // The leaf's five-axis bounds over the eight corners (the diagonal axes need every corner),
    // widened by the leaf margin, as fit_bounds makes them.
    cd_lanes_t lo = cd_splat(cd_empty_min), hi = cd_splat(cd_empty_max);
    cd_lanes_t dlo = lo, dhi = hi;
    const cd_lanes_t half = cd_splat(0.5f), sign = cd_lanes(1.0f, -1.0f, 1.0f, -1.0f);
    for (const cd_lanes_t& p : c) {
        lo = cd_min(p, lo);
        hi = cd_max(p, hi);
        const cd_lanes_t d = (cd_pick<0, 0, 0, 0>(p) + cd_pick<2, 2, 2, 2>(p) * sign) * half;   // (x+z)/2, (x-z)/2
        dlo = cd_min(d, dlo);
        dhi = cd_max(d, dhi);
    }
    const cd_lanes_t margin = cd_splat(cd_leaf_margin);
    lo = lo - margin;
    hi = hi + margin;
    dlo = dlo - margin;
    dhi = dhi + margin;
    cd_bvnode_t& n = tree->node;
    cd_store3(n.min, lo);
    cd_store3(n.max, hi);
    cd_store2(n.min + 3, dlo);
    cd_store2(n.max + 3, dhi);
    bbox = n;
    bbox.left = bbox.right = nullptr;
    const cd_lanes_t centre = (lo + hi) * half, reach = hi - centre;
    cd_store3(&bsphere.centre, centre);
    vec3 r3;
    cd_store3(&r3, reach);
    bsphere.radius = r3.length() + cd_sphere_margin;
}

void cd_geo_box_t::fit_bounds()
{
    tree->node.widen(cd_leaf_margin);
    bbox = tree->node;
    bbox.left = bbox.right = nullptr;
    bsphere.centre = vec3((bbox.min[0] + bbox.max[0]) * 0.5f, (bbox.min[1] + bbox.max[1]) * 0.5f,
                          (bbox.min[2] + bbox.max[2]) * 0.5f);
    bsphere.radius = (vec3(bbox.max[0], bbox.max[1], bbox.max[2]) - bsphere.centre).length() + cd_sphere_margin;
}

cd_bvnode_t* cd_geo_box_t::get_tree(void** ctx) const
{
    if (ctx) *ctx = nullptr;
    return tree ? &tree->node : nullptr;
}

void cd_geo_box_t::release_tree(void**) const {}

cd_prim_t* cd_geo_box_t::get_primitive(cd_prim_t* rec, bool via_parent) const
{
    if (via_parent && parent) return parent->get_primitive(rec, false);
    const u32 id = rec->feature & 0xFFFFFFu;
    if (id >= box_triangles) {
        rec->parts = 0;
        return nullptr;
    }
    rec->kind = cd_prim_triangle;
    const u8* tc = box_tri_corners[id];
    if (rec->parts & cd_part_corners) {
        for (int i = 0; i < 3; ++i) rec->corners[i] = &corners[tc[i]];
        rec->corner_count = 3;
    }
    if (rec->parts & cd_part_plane) rec->plane = planes[box_tri_plane[id]];
    rec->set_matter(has_matter != 0, matter);
    rec->set_user(has_user != 0, user);
    if (rec->parts & cd_part_bounds) {
        rec->bounds.set_empty();
        for (int i = 0; i < 3; ++i) rec->bounds.extend(corners[tc[i]]);
    }
    return rec;
}

i32 cd_geo_box_t::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32) const
{
    const u32 id = feature & 0xFFFFFFu;
    if (id >= box_triangles) return cd_seg_miss;
    const u8* tc = box_tri_corners[id];
    return seg_triangle_test(&corners[tc[0]], &corners[tc[1]], &corners[tc[2]], start, delta, t) ? cd_seg_hit
                                                                                                 : cd_seg_miss;
}

bool cd_geo_box_t::trace_nearest_below(const cd_bvnode_t* below, const vec3* start, const vec3* delta, u32 spare,
                                       float* t, u32* feature) const
{
    if (!below || !tree || below != &tree->node || !below->is_leaf())
        return cd_geo_t::trace_nearest_below(below, start, delta, spare, t, feature);
    if (delta->length_sq() <= 0.0f) return false;
    const cd_bvleaf_t* leaf = cd_as_leaf(below);
    float best = 1.0f;
    bool hit = false;
    // An unturned box tells from its slabs which face is struck first: only that face's two
    // triangles are asked, in leaf order like the full search (a whole leaf holds the ids 0-11
    // in order from the build on, two per face). Near an edge the full search decides.
    int face = 0;
    const int first = has_rotation || leaf->count != box_triangles ? -1 : first_face(size * 0.5f, *start, *delta, &face);
    if (first == 0) return false;
    if (first > 0) {
        for (u32 i = 2 * static_cast<u32>(face); i < 2 * static_cast<u32>(face) + 2; ++i) {
            float ti = 2.0f;
            if (cd_geo_box_t::collide_segment(start, delta, i, &ti, spare) > 0 && ti >= 0.0f && ti <= best) {
                best = ti;
                *feature = i;
                hit = true;
            }
        }
        if (hit) {
            *t = best;
            return true;
        }
    }
    for (u32 i = 0; i < leaf->count; ++i) {
        float ti = 2.0f;
        if (cd_geo_box_t::collide_segment(start, delta, leaf->ids[i], &ti, spare) > 0 && ti >= 0.0f && ti <= best) {
            best = ti;
            *feature = leaf->ids[i];
            hit = true;
        }
    }
    if (hit) *t = best;
    return hit;
}

bool cd_geo_box_t::pri_collide(const axial_t* xf, const cd_prim_t* other, const cd_geo_t** hit_geom,
                               u32* hit_feature) const
{
    if (hit_geom) *hit_geom = this;
    if (hit_feature) *hit_feature = cd_no_feature;
    mat4 into = xf->inv;
    if (has_rotation) mult_matrix_matrix_lo(&into, &local.inv, &into);
    const vec3 h = size * 0.5f;
    if (other->kind == cd_prim_triangle) {
        if (!other->corners[0] || !other->corners[1] || !other->corners[2]) return false;
        return tri_box_overlap(h, mult_point(into, *other->corners[0]), mult_point(into, *other->corners[1]),
                               mult_point(into, *other->corners[2]));
    }
    if (other->kind == cd_prim_sphere) {
        if (!other->corners[0] || !other->corners[1]) return false;
        const vec3 c = mult_point(into, *other->corners[0]);
        const float r = other->sphere_radius();
        float d = 0.0f;
        for (int k = 0; k < 3; ++k) {
            if (c[k] < -h[k]) d += (c[k] + h[k]) * (c[k] + h[k]);
            else if (c[k] > h[k]) d += (c[k] - h[k]) * (c[k] - h[k]);
        }
        return d <= r * r;
    }
    log_warning("pri_collide NOT FULLY IMPLEMENTED!");
    return false;
}
