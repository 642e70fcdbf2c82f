/*
 * Walks a geom's bounding tree on demand and hands out the primitives that meet a box, that a
 * segment hits, or that lie below a root. A begin call closes an open query, stores the new one in
 * the geom's frame and pushes the root on the pending stack; next() then empties one leaf at a
 * time and has next_leaf() find another. A tree fetched from the geom stays taken until end(),
 * which the caller owes even when a begin call fails.
 */
#include "world/collision/cd_prim_cursor.h"

#include <cmath>

namespace {

constexpr float tiny_delta = 1e-5f;   // |delta| components below this have no inverse

}  // namespace

// Overwrites the tree fields without releasing anything, so an open query must go through end()
// first, as the begin methods do.
void cd_prim_cursor_t::init()
{
    geom = nullptr;
    active = 0;
    kind = 0;
    tree_taken = 0;
    tree_ctx = nullptr;
    root = nullptr;
    pending_count = 0;
    leaf = nullptr;
    index = 0;
    finished = 0;
    spare = 0;
    hint = cd_prim_hint_t{};
}

bool cd_prim_cursor_t::take_root(const cd_bvnode_t* given)
{
    root = given;
    if (!root) {
        // Set before the call, so end() hands the context back even when the geom answers with no
        // tree.
        tree_taken = 1;
        const vec3 lo(query.min[0], query.min[1], query.min[2]);
        const vec3 hi(query.max[0], query.max[1], query.max[2]);
        root = geom->get_tree_in_box(&tree_ctx, &lo, &hi);
        if (!root) return false;
    }
    pending_count = 0;
    pending[pending_count++] = root;
    leaf = nullptr;
    index = 0;
    return true;
}

bool cd_prim_cursor_t::begin_box(const cd_geo_t* g, const vec3* a, const vec3* b, const cd_bvnode_t* root)
{
    if (active) end();
    init();
    geom = g;
    kind = 1;
    active = 1;
    const vec3& p = g->xf.position;
    start = *a - p;
    seg_end = *b - p;
    const vec3 lo = vec3::min(*a, *b), hi = vec3::max(*a, *b);
    query.set_empty();
    query.extend_box(lo, hi);
    g->bounds_to_local(&query, &query);
    return take_root(root) && next_leaf();
}

bool cd_prim_cursor_t::begin_segment(const cd_geo_t* g, const vec3* from, const vec3* to, const cd_bvnode_t* root,
                                     u32 spare_word)
{
    return open_segment(g, from, to, root, spare_word) && next_leaf();
}

bool cd_prim_cursor_t::open_segment(const cd_geo_t* g, const vec3* from, const vec3* to, const cd_bvnode_t* given,
                                    u32 spare_word)
{
    if (active) end();
    init();
    geom = g;
    kind = 4;
    active = 1;
    spare = spare_word;
    const vec3& p = g->xf.position;
    start = *from - p;
    seg_end = *to - p;
    delta = seg_end - start;
    // A component of 0.000004 gets 0 here instead of 250000, so 0 means that there is no usable
    // inverse.
    for (int i = 0; i < 3; ++i) inv_delta[i] = std::fabs(delta[i]) < tiny_delta ? 0.0f : 1.0f / delta[i];
    slabs.set(start, delta);
    query.set_empty();
    query.extend(start);
    query.extend(seg_end);
    // leaf stays null here, so after this call alone next() answers false at once; nearest() needs
    // only the root.
    return take_root(given);
}

bool cd_prim_cursor_t::begin_all(const cd_geo_t* g, const cd_bvnode_t* given)
{
    if (active) end();
    init();
    geom = g;
    kind = 8;
    active = 1;
    root = given;
    if (!root) {
        tree_taken = 1;
        root = g->get_tree(&tree_ctx);
        if (!root) return false;
    }
    pending[pending_count++] = root;
    return next_leaf();
}

bool cd_prim_cursor_t::node_passes(const cd_bvnode_t* node) const
{
    switch (kind) {
    case 1:
    case 2:
        return query.overlaps(*node);
    case 4: {
        // The exact slab test on all five axes: a segment whose ends both lie in the node's
        // x/y/z box but outside a diagonal slab crosses no x/y/z face, yet may still pass
        // through the node.
        if (!query.overlaps(*node)) return false;
        float t_enter = 0.0f;
        return slabs.enter(*node, 1.0f, &t_enter);
    }
    default:
        return true;
    }
}

bool cd_prim_cursor_t::next_leaf()
{
    leaf = nullptr;
    index = 0;
    while (pending_count > 0) {
        const cd_bvnode_t* n = pending[--pending_count];
        // A box query, the common case, tests the node inline.
        if (!((kind == 1 || kind == 2) ? query.overlaps(*n) : node_passes(n))) continue;
        if (n->is_leaf()) {
            leaf = cd_as_leaf(n);
            // An empty leaf is passed over, so a true answer means that leaf holds at least one
            // primitive.
            if (leaf->count == 0) {
                leaf = nullptr;
                continue;
            }
            return true;
        }
        // Right first on the stack, so the left subtree is visited first.
        if (pending_count + 2 > cd_walk_limit) continue;
        if (n->right) pending[pending_count++] = n->right;
        pending[pending_count++] = n->left;
    }
    return false;
}

bool cd_prim_cursor_t::next(cd_prim_t* rec, float* t)
{
    if (!active || !geom) return false;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8) return false;
    if (kind == 4 && finished) return false;
    // get_primitive can clear rec->parts when it refuses a feature, so the request is kept and
    // restored for each candidate.
    const u32 wanted = rec->parts;
    while (leaf) {
        while (index < static_cast<i32>(leaf->count)) {
            const u32 id = leaf->ids[index++];
            rec->feature = id;
            rec->parts = wanted;
            if (kind == 4) {
                float ti = 0.0f;
                const i32 r = geom->collide_segment(&start, &delta, id, &ti, spare);
                if (r == cd_seg_miss_stop) {
                    finished = 1;
                    return false;
                }
                if (r <= 0) continue;
                if (!geom->get_primitive(rec, true)) continue;
                // A stopping hit is still handed out; the flag ends the query on the following
                // call.
                finished = r == cd_seg_hit_stop;
                if (t) *t = ti;
                return true;
            }
            // A leaf of one primitive has that primitive's bounds, tested with the leaf.
            if ((kind == 1 || kind == 2) && leaf->count >= 2) {
                if (!geom->get_primitive_in_box(rec, query, &hint)) continue;
                return true;
            }
            if (geom->get_primitive(rec, true)) return true;
        }
        if (!next_leaf()) break;
    }
    if (kind == 4) finished = 1;
    return false;
}

bool cd_prim_cursor_t::nearest(float* t, u32* feature) const
{
    if (!active || kind != 4 || !geom) return false;
    // Starts from root, not from the pending stack, so the answer does not depend on how far
    // next() has advanced.
    return geom->trace_nearest_below(root, &start, &delta, spare, t, feature);
}

void cd_prim_cursor_t::end()
{
    // A root given by the caller was not taken and is not released. geom and kind keep their
    // values, but active 0 makes next() and nearest() refuse.
    if (tree_taken && geom) geom->release_tree(&tree_ctx);
    tree_taken = 0;
    tree_ctx = nullptr;
    root = nullptr;
    active = 0;
    pending_count = 0;
    leaf = nullptr;
    index = 0;
}
