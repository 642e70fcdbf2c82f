#include "world/physics/map_collide.h"

#include <cmath>

#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_mesh.h"
#include "world/collision/cd_geo_sphere.h"
#include "world/collision/cd_overlap.h"
#include "world/collision/cd_prim_cursor.h"
#include "world/collision/cd_slab4.h"

namespace {

u32 stats[cd_stat_count] = {0, 0, 0, 0};

constexpr float node_margin = 1.0f;   // a's bounds are widened by this before every overlap test

// Shifts a record by the offset o on the five axes.
void shift_bounds(cd_bvnode_t* n, const vec3& o)
{
    const float s[5] = {o.x, o.y, o.z, (o.x + o.z) * 0.5f, (o.x - o.z) * 0.5f};
    for (int i = 0; i < 5; ++i) {
        n->min[i] += s[i];
        n->max[i] += s[i];
    }
}

bool passes_through(const cd_prim_t& p, const vec3& delta, const u16* excluded, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        const u16 e = excluded[i];
        if (e == cd_pass_back_faces) {
            if ((p.parts & cd_part_plane) && p.plane.x * delta.x + p.plane.y * delta.y + p.plane.z * delta.z > 0.0f)
                return true;
        } else if (e == cd_pass_front_faces) {
            if ((p.parts & cd_part_plane) && p.plane.x * delta.x + p.plane.y * delta.y + p.plane.z * delta.z < 0.0f)
                return true;
        } else if ((p.parts & cd_part_matter) && p.matter == e) {
            return true;
        }
    }
    return false;
}

// The primitives an open segment query hands out, less those the pass-through list lets pass:
// the first one when any is set, else the nearest. Writes *t and *feature on a hit.
bool walk_primitives(cd_prim_cursor_t* cursor, const vec3& delta, const u16* excluded, u32 count, bool any, float* t,
                     u32* feature)
{
    u32 want = 0;
    for (u32 i = 0; i < count; ++i)
        want |= (excluded[i] == cd_pass_back_faces || excluded[i] == cd_pass_front_faces) ? cd_part_plane
                                                                                       : cd_part_matter;
    bool found = false;
    cd_prim_t p;
    p.parts = want;
    float ti = 2.0f;
    while (cursor->next(&p, &ti)) {
        const bool passed = count > 0 && passes_through(p, delta, excluded, count);
        p.parts = want;
        if (passed || ti < 0.0f || ti > 1.0f || ti >= *t) continue;
        *t = ti;
        *feature = p.feature;
        found = true;
        if (any) break;
    }
    return found;
}

struct body_query_t {
    const cd_geo_t* a;        // moving geom
    const cd_geo_t* b;        // other geom
    vec3 offset;              // a's local frame -> b's local frame
    axial_t a_to_b;           // the same as a transform, for pri_collide
    u32 capacity;             // contacts wanted; 0: only whether anything touches
    cd_contact_t* contacts;   // caller's array [capacity]
    u32 found = 0;            // contacts written
    bool hit = false;         // something touches
};

// a's node bounds in b's frame, widened.
void a_bounds_in_b(const body_query_t& q, const cd_bvnode_t& a, cd_bvnode_t* out)
{
    *out = a;
    out->left = out->right = nullptr;
    shift_bounds(out, q.offset);
    out->widen(node_margin);
}

bool prim_pair_overlap(const cd_prim_t& pa, const cd_prim_t& pb, const vec3& off)
{
    // pa is in a's frame (moved by off into b's), pb in b's.
    if (pa.kind == cd_prim_triangle && pb.kind == cd_prim_triangle) {
        const vec3 a0 = *pa.corners[0] + off, a1 = *pa.corners[1] + off, a2 = *pa.corners[2] + off;
        return tri_tri_overlap(&a0, &a1, &a2, pb.corners[0], pb.corners[1], pb.corners[2]);
    }
    if (pa.kind == cd_prim_triangle && pb.kind == cd_prim_sphere) {
        const vec3 c = *pb.corners[0] - off;
        return sphere_triangle_overlap(pa.corners[0], pa.corners[1], pa.corners[2], &c, pb.sphere_radius());
    }
    if (pa.kind == cd_prim_sphere && pb.kind == cd_prim_triangle) {
        const vec3 c = *pa.corners[0] + off;
        return sphere_triangle_overlap(pb.corners[0], pb.corners[1], pb.corners[2], &c, pa.sphere_radius());
    }
    if (pa.kind == cd_prim_sphere && pb.kind == cd_prim_sphere) {
        const vec3 c = *pa.corners[0] + off;
        return sphere_sphere_overlap(&c, pa.sphere_radius(), pb.corners[0], pb.sphere_radius());
    }
    return false;
}

void record(body_query_t& q, const cd_geo_t* geom, u32 fa, u32 fb)
{
    q.hit = true;
    if (q.found < q.capacity) q.contacts[q.found++] = {geom, fa, fb};
}

bool full(const body_query_t& q)
{
    return q.hit && q.found >= q.capacity;
}

void map_tree_collide(const cd_bvnode_t* a, const cd_bvnode_t* b, body_query_t& q, int depth)
{
    if (full(q) || depth > cd_walk_limit) return;
    ++stats[2];
    cd_bvnode_t ab;
    a_bounds_in_b(q, *a, &ab);
    if (!ab.overlaps(*b)) return;
    if (!b->is_leaf()) {
        if (b->left) map_tree_collide(a, b->left, q, depth + 1);
        if (b->right) map_tree_collide(a, b->right, q, depth + 1);
        return;
    }
    if (!a->is_leaf()) {
        if (a->left) map_tree_collide(a->left, b, q, depth + 1);
        if (a->right) map_tree_collide(a->right, b, q, depth + 1);
        return;
    }
    const cd_bvleaf_t* lb = cd_as_leaf(b);
    const cd_bvleaf_t* la = cd_as_leaf(a);
    for (u32 j = 0; j < lb->count && !full(q); ++j) {
        cd_prim_t pb;
        pb.feature = lb->ids[j];
        pb.parts = cd_part_corners | cd_part_bounds;
        if (!q.b->get_primitive(&pb, false) || !(pb.parts & cd_part_corners)) continue;
        if ((pb.parts & cd_part_bounds) && !ab.overlaps(pb.bounds)) continue;
        if (q.a->flags & 1u) {
            ++stats[3];
            const cd_geo_t* hg = q.a;
            u32 hf = cd_no_feature;
            if (q.a->pri_collide(&q.a_to_b, &pb, &hg, &hf)) record(q, q.a, hf, pb.feature);
            continue;
        }
        for (u32 i = 0; i < la->count && !full(q); ++i) {
            cd_prim_t pa;
            pa.feature = la->ids[i];
            pa.parts = cd_part_corners;
            if (!q.a->get_primitive(&pa, false) || !(pa.parts & cd_part_corners)) continue;
            ++stats[3];
            if (prim_pair_overlap(pa, pb, q.offset)) record(q, q.a, pa.feature, pb.feature);
        }
    }
}

// A moving geom wholly inside a closed box or sphere crosses none of its faces, so the tree
// walk finds nothing: the centre of its bounding sphere is tested against the solid as well.
bool inside_solid(const body_query_t& q)
{
    const vec3 c = q.a->get_bsphere()->centre + q.offset;   // in b's frame
    if (q.b->kind == 3) {
        const cd_geo_box_t* box = static_cast<const cd_geo_box_t*>(q.b);
        for (const vec4& pl : box->planes)
            if (plane_distance(pl, c) > 0.0f) return false;
        return box->size.x > 0.0f && box->size.y > 0.0f && box->size.z > 0.0f;
    }
    if (q.b->kind == 4) {
        const cd_geo_sphere_t* s = static_cast<const cd_geo_sphere_t*>(q.b);
        return (c - s->centre).length_sq() < s->radius * s->radius;
    }
    return false;
}

// Fills what a segment test's caller asked for about a hit at fraction t; always true.
bool segment_hit(const vec3* from, const vec3* delta, float t, u32 feature, cd_hit_t* hit, vec3* point)
{
    if (point) *point = *from + *delta * t;
    if (hit) {
        hit->feature = feature;
        hit->feature2 = cd_no_feature;
    }
    return true;
}

}  // namespace

void physproc_stats_reset()
{
    for (u32& s : stats) s = 0;
}

void physproc_stats_get(u32* out)
{
    for (int i = 0; i < cd_stat_count; ++i) out[i] = stats[i];
}

bool geom_collide_segment(const cd_geo_t* g, const vec3* from, const vec3* to, cd_hit_t* hit, vec3* point,
                          const u16* excluded, u32 count, u32 option)
{
    ++stats[1];
    const vec3 delta = *to - *from;
    if (!cd_finite_segment(*from, *to) || delta.length_sq() <= 0.0f) return false;
    if (!excluded) count = 0;
    float t = 2.0f;
    u32 feature = cd_no_feature;
    bool found = false;
    // A mesh with its flat walk answers a nearest-hit search from it directly: the cursor
    // would only hand the same whole tree to the same walk. The walk also gives the struck
    // plane's normal from the triangle it has at hand.
    if (count == 0 && hit && g->kind == 2 && static_cast<const cd_geo_mesh_t*>(g)->walk.ready()) {
        const vec3 local = *from - g->xf.position;
        vec3 normal;
        found = static_cast<const cd_geo_mesh_t*>(g)->walk.nearest(&local, &delta, &t, &feature, &normal);
        if (!(found && t <= 1.0f && segment_hit(from, &delta, t, feature, hit, point))) return false;
        hit->normal = normal;
        return true;
    }
    // A box or a sphere has one small tree: its own walk answers a nearest-hit search without
    // the cursor's set-up.
    if (count == 0 && hit && (g->kind == 3 || g->kind == 4)) {
        const vec3 local = *from - g->xf.position, local_delta = (*to - g->xf.position) - local;
        found = g->trace_nearest(&local, &local_delta, option, &t, &feature);
        return found && t <= 1.0f && segment_hit(from, &delta, t, feature, hit, point);
    }
    // A paged geom finds the part of its tree the segment needs and walks it on its own.
    if (count == 0 && hit) {
        const vec3 local = *from - g->xf.position;
        const int answer = g->trace_nearest_in_box(&local, &delta, option, &t, &feature);
        if (answer >= 0) return answer > 0 && t <= 1.0f && segment_hit(from, &delta, t, feature, hit, point);
    }
    // The cursor takes the part of the geom's tree the segment's box needs, so geoms without a
    // whole tree (grids, whose cells are built per region) are reached as well.
    cd_prim_cursor_t cursor;
    cursor.init();
    if (count == 0 && hit) {
        if (cursor.open_segment(g, from, to, nullptr, option)) found = cursor.nearest(&t, &feature);
    } else if (cursor.begin_segment(g, from, to, nullptr, option)) {
        found = walk_primitives(&cursor, delta, excluded, count, hit == nullptr, &t, &feature);
    }
    cursor.end();
    return found && t <= 1.0f && segment_hit(from, &delta, t, feature, hit, point);
}

u32 map_collide_body(const cd_geo_t* a, const cd_geo_t* b, const vec3* at, u32 capacity, cd_contact_t* contacts)
{
    ++stats[0];
    if (!a || !b || a == b || !at || !cd_finite(*at)) return 0;
    body_query_t q;
    q.a = a;
    q.b = b;
    q.offset = *at - b->xf.position;
    // A pure translation, written out: the matrix products of axial_t::translate would give
    // the same rows.
    q.a_to_b.identity();
    for (int k = 0; k < 3; ++k) {
        q.a_to_b.m.m[3][k] = q.offset[k];
        q.a_to_b.inv.m[3][k] = -q.offset[k];
    }
    q.capacity = contacts ? capacity : 0;
    q.contacts = contacts;

    void* ctx_a = nullptr;
    const cd_bvnode_t* ra = a->get_tree(&ctx_a);
    if (!ra) {
        a->release_tree(&ctx_a);
        return 0;
    }
    cd_bvnode_t box;
    a_bounds_in_b(q, *ra, &box);
    const vec3 bmin(box.min[0], box.min[1], box.min[2]);
    const vec3 bmax(box.max[0], box.max[1], box.max[2]);
    void* ctx_b = nullptr;
    const cd_bvnode_t* rb = b->get_tree_in_box(&ctx_b, &bmin, &bmax);
    if (rb) map_tree_collide(ra, rb, q, 0);
    if (!q.hit && inside_solid(q)) record(q, a, cd_no_feature, cd_no_feature);
    b->release_tree(&ctx_b);
    a->release_tree(&ctx_a);
    return q.capacity > 0 ? q.found : (q.hit ? 1u : 0u);
}
