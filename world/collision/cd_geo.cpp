/*
 * Implements the shared behaviour of collision shapes: five-axis bounds, placement, reference
 * counting, logging, segment tracing and debug drawing. Queries work in the geom's local frame: a
 * caller takes a tree, walks it with a fixed pending list, asks the shape about the feature ids in
 * each leaf, and releases the tree afterwards. Moving a geom updates its transform, tells the
 * owning body, if there is one, through the static hook and sets the dirty flag; the world matrix
 * is rebuilt later. Concrete shapes supply the tree, the primitives and the segment test.
 */
#include "world/collision/cd_geo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"
#include "world/collision/cd_slab4.h"

namespace {

constexpr size_t log_line_size = 10240;   // longest log line of a geom, NUL included

}  // namespace

// --- cd_bvnode_t ---

void cd_bvnode_t::extend_box(const vec3& lo, const vec3& hi)
{
    // The lowest x - z pairs the smallest x with the largest z, hence lo.x with hi.z. For lo (0,
    // 0, 0) and hi (4, 2, 2) the last axis runs from -1 to 2.
    const float bmin[5] = {lo.x, lo.y, lo.z, (lo.x + lo.z) * 0.5f, (lo.x - hi.z) * 0.5f};
    const float bmax[5] = {hi.x, hi.y, hi.z, (hi.x + hi.z) * 0.5f, (hi.x - lo.z) * 0.5f};
    for (int i = 0; i < 5; ++i) {
        if (bmin[i] < min[i]) min[i] = bmin[i];
        if (bmax[i] > max[i]) max[i] = bmax[i];
    }
}

bool cd_bvnode_t::contains(const vec3& p) const
{
    const float v[5] = {p.x, p.y, p.z, (p.x + p.z) * 0.5f, (p.x - p.z) * 0.5f};
    for (int i = 0; i < 5; ++i)
        if (v[i] < min[i] || v[i] > max[i]) return false;
    return true;
}

// --- cd_seg_slabs_t ---

void cd_seg_slabs_t::set(const vec3& start, const vec3& delta)
{
    o[0] = start.x;
    o[1] = start.y;
    o[2] = start.z;
    // The diagonals are linear in x and z, so one fraction t means the same point on all five
    // axes.
    o[3] = (start.x + start.z) * 0.5f;
    o[4] = (start.x - start.z) * 0.5f;
    d[0] = delta.x;
    d[1] = delta.y;
    d[2] = delta.z;
    d[3] = (delta.x + delta.z) * 0.5f;
    d[4] = (delta.x - delta.z) * 0.5f;
    for (int i = 0; i < 5; ++i) inv[i] = d[i] != 0.0f ? 1.0f / d[i] : 0.0f;
}

bool cd_seg_slabs_t::enter(const cd_bvnode_t& node, float tmax, float* t_enter) const
{
    // Narrows [0, tmax] slab by slab. Start x 0, delta x 10 and a slab from 2 to 4 leave 0.2 to
    // 0.4. A start inside the node enters at 0, and *t_enter is written only when the segment
    // meets the node.
    float tn = 0.0f;
    float tf = tmax;
    for (int i = 0; i < 5; ++i) {
        if (inv[i] == 0.0f || d[i] * d[i] < 1e-24f) {
            // Parallel to this slab pair: the start must lie between them.
            if (o[i] < node.min[i] || o[i] > node.max[i]) return false;
            continue;
        }
        float t0 = (node.min[i] - o[i]) * inv[i];
        float t1 = (node.max[i] - o[i]) * inv[i];
        // A negative delta meets the maximum first, so the two fractions are put in order.
        if (t0 > t1) {
            const float s = t0;
            t0 = t1;
            t1 = s;
        }
        if (t0 > tn) tn = t0;
        if (t1 < tf) tf = t1;
        if (tn > tf) return false;
    }
    *t_enter = tn;
    return true;
}

// --- cd_geo_t ---

const cd_body_hook_t* cd_geo_t::body_hook = nullptr;

cd_geo_t::cd_geo_t()
{
    set_name("cd_geo_t");
}

cd_geo_t::~cd_geo_t()
{
    // The body must hear of this before the memory goes. Derived destructors have already run
    // here, so the hook must not call the shape's virtual methods.
    if (body && body_hook) body_hook->forget_geom(body, this);
    body = nullptr;
}

cd_bvnode_t* cd_geo_t::get_tree_in_box(void** ctx, const vec3*, const vec3*) const
{
    return get_tree(ctx);
}

void cd_geo_t::refit_node(cd_bvnode_t* node) const
{
    if (!node) return;
    if (!node->is_leaf()) {
        // Children are refitted before their bounds are read. A right child may be absent, while a
        // null left child marks a leaf.
        refit_node(node->left);
        node->set_empty();
        if (node->left) node->extend(*node->left);
        if (node->right) {
            refit_node(node->right);
            node->extend(*node->right);
        }
        return;
    }
    // Starting from empty lets the bounds shrink as well as grow; a leaf whose primitives deliver
    // no bounds stays empty.
    node->set_empty();
    const cd_bvleaf_t* leaf = cd_as_leaf(node);
    for (u32 i = 0; i < leaf->count; ++i) {
        cd_prim_t rec;
        rec.feature = leaf->ids[i];
        rec.parts = cd_part_bounds;
        if (get_primitive(&rec, true) && (rec.parts & cd_part_bounds)) node->extend(rec.bounds);
    }
}

cd_prim_t* cd_geo_t::get_primitive_in_box(cd_prim_t* rec, const cd_bvnode_t& box, cd_prim_hint_t*) const
{
    const u32 wanted = rec->parts;
    // The bounds are needed for the test even when the caller did not ask for them; the bit is
    // taken back on success only. After a null answer, parts must be set again before the record
    // is reused.
    rec->parts = wanted | cd_part_bounds;
    if (!get_primitive(rec, true) || !rec->bounds.overlaps(box)) return nullptr;
    if (!(wanted & cd_part_bounds)) rec->parts &= ~cd_part_bounds;
    return rec;
}

bool cd_geo_t::pri_collide(const axial_t*, const cd_prim_t*, const cd_geo_t** hit_geom, u32* hit_feature) const
{
    if (hit_geom) *hit_geom = this;
    if (hit_feature) *hit_feature = cd_no_feature;
    log_warning("pri_collide NOT IMPLEMENTED!");
    return false;
}

void cd_geo_t::set_position(const vec3* p)
{
    xf.position = *p;
    if (body && body_hook) body_hook->take_position(body, p);
    dirty = 1;
}

void cd_geo_t::set_orientation(const quat_t* q)
{
    xf.orientation = *q;
    // The matrices follow the quaternion at once, while world waits for the dirty flag.
    xform_block_update_matrices(&xf);
    if (body && body_hook) body_hook->take_orientation(body, q);
    dirty = 1;
}

u32 cd_geo_t::release(int n)
{
    const u32 drop = n > 0 ? static_cast<u32>(n) : 0u;
    // Comparing before subtracting keeps the unsigned count from wrapping. With 3 references,
    // release(2) leaves 1 and release(5) deletes the geom; after an answer of 0 the pointer is
    // dead.
    if (drop >= refs) {
        refs = 0;
        delete this;
        return 0;
    }
    refs -= drop;
    return refs;
}

void cd_geo_t::set_name(const char* name)
{
    strncpy_term(type_name, name, sizeof type_name);
}

void cd_geo_t::update_world_matrix()
{
    world.identity();
    world.translate(xf.position);
}

void cd_geo_t::bounds_to_local(cd_bvnode_t* out, const cd_bvnode_t* in) const
{
    const vec3& p = xf.position;
    // A translation moves each axis by the position's own projection: (10, 0, 4) shifts the five
    // by 10, 0, 4, 7 and 3. Each entry is read before it is written, which is what lets both
    // records be the same.
    const float shift[5] = {p.x, p.y, p.z, (p.x + p.z) * 0.5f, (p.x - p.z) * 0.5f};
    for (int i = 0; i < 5; ++i) {
        out->min[i] = in->min[i] - shift[i];
        out->max[i] = in->max[i] - shift[i];
    }
}

// Writes "<type> " and the formatted text (after an optional marker) through one host channel.
static void geo_log(void (*out)(const char*, const char*, ...), const char* type_name, const char* marker,
                    const char* fmt, va_list args)
{
    char line[log_line_size];
    int used = std::snprintf(line, sizeof line, "<%s> %s", type_name, marker);
    if (used < 0) used = 0;
    // snprintf answers the length it wanted, which may exceed the buffer; the check keeps the
    // remaining size from wrapping. Longer text is cut.
    if (static_cast<size_t>(used) < sizeof line) std::vsnprintf(line + used, sizeof line - static_cast<size_t>(used), fmt, args);
    line[sizeof line - 1] = '\0';
    // Passed through %s so that percent signs in the finished line are not read as formats.
    if (out) out(nullptr, "%s", line);
}

void cd_geo_t::log_warning(const char* fmt, ...) const
{
    va_list args;
    va_start(args, fmt);
    geo_log(host->message_proc, type_name, "", fmt, args);
    va_end(args);
}

void cd_geo_t::log_error(const char* fmt, ...) const
{
    va_list args;
    va_start(args, fmt);
    // Two blanks before the text: the marker's own and the separator's, "<type> \r*** ERROR ***  text".
    geo_log(host->error_proc, type_name, "\\r*** ERROR ***  ", fmt, args);
    va_end(args);
}

bool cd_geo_t::trace_nearest(const vec3* start, const vec3* delta, u32 spare, float* t, u32* feature) const
{
    // Refused before a tree is taken, so there is nothing to release.
    if (!cd_finite(*start) || !cd_finite(*delta) || delta->length_sq() <= 0.0f) return false;
    void* ctx = nullptr;
    const cd_bvnode_t* root = get_tree(&ctx);
    const bool hit = root && trace_nearest_below(root, start, delta, spare, t, feature);
    release_tree(&ctx);
    return hit;
}

bool cd_geo_t::trace_nearest_below(const cd_bvnode_t* root, const vec3* start, const vec3* delta, u32 spare,
                                   float* t, u32* feature) const
{
    if (!root || !cd_finite(*start) || !cd_finite(*delta) || delta->length_sq() <= 0.0f) return false;
    cd_seg_slabs_t seg;
    seg.set(*start, *delta);

    struct pending_t {
        const cd_bvnode_t* node;   // borrowed from the tree
        float t_enter;             // where the segment enters it
    };
    pending_t pending[cd_walk_limit];
    int top = 0;
    // The end of the segment still worth searching: 1 at first, then the fraction of the nearest
    // hit so far.
    float best = 1.0f;
    bool hit = false;
    float t0 = 0.0f;
    if (seg.enter(*root, best, &t0)) pending[top++] = {root, t0};

    while (top > 0) {
        const pending_t p = pending[--top];
        if (p.t_enter > best) continue;   // a nearer hit was found after it was pushed
        const cd_bvnode_t* node = p.node;
        if (node->is_leaf()) {
            const cd_bvleaf_t* leaf = cd_as_leaf(node);
            for (u32 i = 0; i < leaf->count; ++i) {
                // Starts outside the segment, so a hit reported without a fraction is turned down.
                float ti = 2.0f;
                const i32 r = collide_segment(start, delta, leaf->ids[i], &ti, spare);
                // Ends the whole walk, not just this leaf; a hit found earlier still counts.
                if (r == cd_seg_miss_stop) {
                    top = 0;
                    break;
                }
                // An equal fraction replaces the earlier hit. A stop answer beyond best is ignored
                // and the search goes on.
                if (r > 0 && ti >= 0.0f && ti <= best) {
                    best = ti;
                    *feature = leaf->ids[i];
                    hit = true;
                    if (r == cd_seg_hit_stop) {
                        top = 0;
                        break;
                    }
                }
            }
            continue;
        }
        float tl = 0.0f, tr = 0.0f;
        const bool in_l = node->left && seg.enter(*node->left, best, &tl);
        const bool in_r = node->right && seg.enter(*node->right, best, &tr);
        // The nearer child is pushed last so it is searched first and shortens the segment.
        if (in_l && in_r && top + 2 <= cd_walk_limit) {
            // With tl 0.2 and tr 0.5 the left child is popped first; a hit there at 0.3 makes the
            // right one be dropped unsearched.
            if (tl <= tr) {
                pending[top++] = {node->right, tr};
                pending[top++] = {node->left, tl};
            } else {
                pending[top++] = {node->left, tl};
                pending[top++] = {node->right, tr};
            }
        } else if (in_l && top < cd_walk_limit) {
            pending[top++] = {node->left, tl};
        } else if (in_r && top < cd_walk_limit) {
            pending[top++] = {node->right, tr};
        }
    }
    if (hit) *t = best;
    return hit;
}

// --- Debug drawing ---

namespace {

// The lines of one debug drawing; the first refusal stops the rest.
struct debug_lines_t {
    gfx_fbuffer_t* ctx;
    bool ok = true;

    void line(const vec3& a, const vec3& b) { ok = ok && gfx_line_plain(ctx, &a, &b, cd_debug_colour); }
    void strip(const vec3* points, i32 count) { ok = ok && gfx_line_strip(ctx, points, count, cd_debug_colour); }

    // The twelve edges of a node's x/y/z box: the rings at its lowest and highest y, then the
    // four uprights.
    void box(const cd_bvnode_t& n)
    {
        const float xs[4] = {n.min[0], n.max[0], n.max[0], n.min[0]};
        const float zs[4] = {n.min[2], n.min[2], n.max[2], n.max[2]};
        vec3 low[5], high[5];
        for (int i = 0; i < 5; ++i) {
            // Index 4 wraps to corner 0 and closes the ring.
            low[i] = vec3(xs[i % 4], n.min[1], zs[i % 4]);
            high[i] = vec3(xs[i % 4], n.max[1], zs[i % 4]);
        }
        strip(low, 5);
        strip(high, 5);
        for (int i = 0; i < 4; ++i) line(low[i], high[i]);
    }
};

// Whether a node's sphere (around the middle of its x/y/z box, out to its maximum corner) can
// be seen in the current matrix.
bool node_in_view(const cd_bvnode_t& n)
{
    const vec3 lo(n.min[0], n.min[1], n.min[2]), hi(n.max[0], n.max[1], n.max[2]);
    // The sphere is in local coordinates, so the geom's matrix must already be pushed. A box of 2
    // by 4 by 4 gives radius 3.
    const vec3 centre = (lo + hi) * 0.5f;
    const f32 at[3] = {centre.x, centre.y, centre.z};
    return gfx_sphere_visible(at, (hi - centre).length());
}

}  // namespace

void cd_geo_t::debug_draw(gfx_fbuffer_t* ctx, cd_geo_t* geom, const cd_draw_rec_t* rec)
{
    if (!geom || !rec || !rec->view_point) return;
    const vec3& v = *rec->view_point;
    const float on_axes[5] = {v.x, v.y, v.z, (v.x + v.z) * 0.5f, (v.x - v.z) * 0.5f};
    cd_bvnode_t query;
    for (int i = 0; i < 5; ++i) {
        query.min[i] = on_axes[i] - rec->range;
        query.max[i] = on_axes[i] + rec->range;
    }
    // The tree is in local coordinates, so the query box is moved there, in place.
    geom->bounds_to_local(&query, &query);

    if (geom->dirty) {
        geom->update_world_matrix();
        geom->dirty = 0;
    }
    // No tree has been taken yet, so a refused push can return without a release.
    if (!gfx_push_mult(&geom->world.m.m[0][0], &geom->world.inv.m[0][0])) return;

    void* tree_ctx = nullptr;
    // A tree given by the caller stays the caller's; only one taken here is released at the end.
    cd_bvnode_t* root = rec->root ? rec->root : geom->get_tree(&tree_ctx);
    debug_lines_t draw{ctx};
    struct pending_t {
        const cd_bvnode_t* node;
        u32 level;
    };
    pending_t pending[cd_walk_limit];
    int top = 0;
    if (root) pending[top++] = {root, 0};
    bool too_deep = false;
    while (top > 0 && draw.ok) {
        const pending_t at = pending[--top];
        const cd_bvnode_t& n = *at.node;
        // Turning a node away drops its whole subtree.
        if (!n.overlaps(query) || !node_in_view(n)) continue;
        if (!n.is_leaf()) {
            // The right child is pushed first so that the left one is drawn first.
            for (const cd_bvnode_t* child : {n.right, n.left}) {
                if (!child) continue;
                if (top == cd_walk_limit) {
                    too_deep = true;
                    continue;
                }
                pending[top++] = {child, at.level + 1};
            }
            continue;
        }
        if (rec->draw_boxes && at.level == rec->box_level) draw.box(n);
        const cd_bvleaf_t* leaf = cd_as_leaf(at.node);
        for (u32 i = 0; i < leaf->count && draw.ok; ++i) {
            cd_prim_t prim;
            prim.feature = leaf->ids[i];
            prim.parts = cd_part_corners | cd_part_plane;
            // Through the parent: a compound tags its children's trees with its own feature ids.
            if (!geom->get_primitive(&prim, true) || !(prim.parts & cd_part_corners) ||
                prim.kind != cd_prim_triangle)
                continue;
            const vec3& a = *prim.corners[0];
            const vec3& b = *prim.corners[1];
            const vec3& c = *prim.corners[2];
            draw.line(a, b);
            draw.line(b, c);
            draw.line(c, a);
            if (rec->draw_normals && (prim.parts & cd_part_plane)) {
                const vec3 centroid = (a + b + c) * 0.33333334f;
                const vec3 normal(prim.plane.x, prim.plane.y, prim.plane.z);
                draw.line(centroid, centroid + normal * cd_debug_normal_length);
            }
        }
    }
    // Reported once after the walk, not for each node dropped.
    if (too_deep) geom->log_warning("debug_draw: more than %d nodes pending, the rest is not drawn", cd_walk_limit);
    if (!rec->root) geom->release_tree(&tree_ctx);
    (void)gfx_pop();
}

i32 cd_hit_matter(const cd_hit_t& hit)
{
    if (!hit.geom || hit.feature == cd_no_feature) return -1;
    cd_prim_t rec;
    rec.feature = hit.feature;
    rec.parts = cd_part_matter;
    // The part bit must be checked: an unknown matter is -1, whose low byte would read as 255.
    if (!hit.geom->get_primitive(&rec, true) || !(rec.parts & cd_part_matter)) return -1;
    return static_cast<i32>(rec.matter & 0xff);
}
