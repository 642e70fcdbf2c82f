#include "world/physics/static_tree.h"

#include <algorithm>
#include <cstring>

#include "module/base/host_table.h"

namespace {

constexpr u32 first_capacity = 64;   // boxes the first block has room for
constexpr f32 walk_pad = 1e-2f;      // world units a box is grown by against the walk's rounding

// The segment o + t d prepared for slab tests.
struct slabs_t {
    f32 o[3];
    f32 inv[3];   // 1 / d; a huge number where d is 0 (the products then decide by sign)

    // Entry fraction into the box grown by walk_pad, within [0, tmax]; false when it misses.
    bool enter(const f32* lo, const f32* hi, f32 tmax, f32* t_in) const
    {
        f32 a = 0.0f, b = tmax;
        for (int k = 0; k < 3; ++k) {
            const f32 u = (lo[k] - walk_pad - o[k]) * inv[k], v = (hi[k] + walk_pad - o[k]) * inv[k];
            a = std::max(a, std::min(u, v));
            b = std::min(b, std::max(u, v));
        }
        *t_in = a;
        return a <= b;
    }
};

}  // namespace

static_tree_t::~static_tree_t()
{
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

bool static_tree_t::grow()
{
    const u32 wanted = capacity ? capacity * 2 : first_capacity;
    const size_t bytes = (sizeof(item_t) + sizeof(u32) + 2 * sizeof(node_t)) * size_t{wanted};
    void* fresh = host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
    if (!fresh) return false;
    auto* fresh_items = static_cast<item_t*>(fresh);
    auto* fresh_nodes = reinterpret_cast<node_t*>(fresh_items + wanted);
    auto* fresh_order = reinterpret_cast<u32*>(fresh_nodes + 2 * size_t{wanted});
    if (count) std::memcpy(fresh_items, items, sizeof(item_t) * count);
    if (block && host->mem_sys_free) host->mem_sys_free(block);
    block = fresh;
    items = fresh_items;
    nodes = fresh_nodes;
    order = fresh_order;
    capacity = wanted;
    return true;
}

i32 static_tree_t::find(const cd_geo_t* g) const
{
    for (u32 i = 0; i < count; ++i)
        if (items[i].geom == g) return static_cast<i32>(i);
    return -1;
}

void static_tree_t::add(cd_geo_t* g, const vec3& lo, const vec3& hi)
{
    stale = true;
    if (broken) {
        ++count;   // counted, so that the tree knows when it is empty again
        return;
    }
    if (count == capacity && !grow()) {
        broken = true;
        ++count;
        return;
    }
    items[count++] = item_t{g, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
}

void static_tree_t::set_box(const cd_geo_t* g, const vec3& lo, const vec3& hi)
{
    if (broken) return;
    const i32 i = find(g);
    if (i < 0) return;
    items[i] = item_t{items[i].geom, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    stale = true;
}

void static_tree_t::remove(const cd_geo_t* g)
{
    stale = true;
    if (broken) {
        if (count && --count == 0) broken = false;
        return;
    }
    const i32 i = find(g);
    if (i < 0) return;
    items[i] = items[--count];
}

bool static_tree_t::ready() const
{
    if (broken) return false;
    if (stale) build();
    return true;
}

// Top-down build: a range of items is split where the surface-area heuristic over eight bins
// of their centres along the longest axis says a walk costs least (at the median when the
// centres coincide, or below balance_depth, which keeps the tree within the walk's stack),
// until leaf_items or fewer remain. Nodes are written depth first, the first child right after
// its parent, into the room reserved at registration.
void static_tree_t::build() const
{
    constexpr u32 balance_depth = 24;   // deeper ranges split at the median
    constexpr int bins = 8;
    stale = false;
    node_count = 0;
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i) order[i] = i;
    struct range_t {
        u32 node, start, count, depth;
    };
    range_t pending[walk_limit];
    int top = 0;
    node_count = 1;
    pending[top++] = {0, 0, count, 0};
    auto centre = [&](u32 item, int k) { return items[item].lo[k] + items[item].hi[k]; };   // twice the centre
    auto area = [](const f32* lo, const f32* hi) {
        const f32 x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return x * y + y * z + z * x;
    };
    while (top > 0) {
        const range_t r = pending[--top];
        node_t& n = nodes[r.node];
        f32 clo[3], chi[3];   // bounds of the centres
        for (int k = 0; k < 3; ++k) {
            n.lo[k] = items[order[r.start]].lo[k];
            n.hi[k] = items[order[r.start]].hi[k];
            clo[k] = chi[k] = centre(order[r.start], k);
        }
        for (u32 i = r.start + 1; i < r.start + r.count; ++i)
            for (int k = 0; k < 3; ++k) {
                n.lo[k] = std::min(n.lo[k], items[order[i]].lo[k]);
                n.hi[k] = std::max(n.hi[k], items[order[i]].hi[k]);
                clo[k] = std::min(clo[k], centre(order[i], k));
                chi[k] = std::max(chi[k], centre(order[i], k));
            }
        if (r.count <= leaf_items || top + 2 > walk_limit) {
            n.start = r.start;
            n.count = r.count;
            continue;
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
        u32* first = order + r.start;
        u32 half = r.count / 2;
        const f32 span = chi[axis] - clo[axis];
        bool binned = false;
        if (r.depth < balance_depth && span > 0.0f) {
            struct bin_t {
                u32 count = 0;
                f32 lo[3] = {3.4e38f, 3.4e38f, 3.4e38f}, hi[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
            } bin[bins];
            const f32 scale = bins / span;
            auto bin_of = [&](u32 item) {
                return std::min(bins - 1, static_cast<int>((centre(item, axis) - clo[axis]) * scale));
            };
            for (u32 i = 0; i < r.count; ++i) {
                bin_t& b = bin[bin_of(first[i])];
                ++b.count;
                for (int k = 0; k < 3; ++k) {
                    b.lo[k] = std::min(b.lo[k], items[first[i]].lo[k]);
                    b.hi[k] = std::max(b.hi[k], items[first[i]].hi[k]);
                }
            }
            // Cost of each split after bin s: the items on each side times their bounds' area.
            f32 right_area[bins];
            u32 right_count[bins];
            bin_t acc;
            for (int b = bins - 1; b > 0; --b) {
                acc.count += bin[b].count;
                for (int k = 0; k < 3; ++k) {
                    acc.lo[k] = std::min(acc.lo[k], bin[b].lo[k]);
                    acc.hi[k] = std::max(acc.hi[k], bin[b].hi[k]);
                }
                right_area[b] = acc.count ? area(acc.lo, acc.hi) : 0.0f;
                right_count[b] = acc.count;
            }
            bin_t left;
            f32 best = 3.4e38f;
            int best_split = -1;
            for (int b = 0; b < bins - 1; ++b) {
                left.count += bin[b].count;
                for (int k = 0; k < 3; ++k) {
                    left.lo[k] = std::min(left.lo[k], bin[b].lo[k]);
                    left.hi[k] = std::max(left.hi[k], bin[b].hi[k]);
                }
                if (left.count == 0 || right_count[b + 1] == 0) continue;
                const f32 cost = area(left.lo, left.hi) * f32(left.count) + right_area[b + 1] * f32(right_count[b + 1]);
                if (cost < best) {
                    best = cost;
                    best_split = b;
                }
            }
            if (best_split >= 0) {
                u32* mid = std::partition(first, first + r.count, [&](u32 item) { return bin_of(item) <= best_split; });
                half = static_cast<u32>(mid - first);
                binned = half > 0 && half < r.count;
            }
        }
        if (!binned) {
            half = r.count / 2;
            std::nth_element(first, first + half, first + r.count,
                             [&](u32 a, u32 b) { return centre(a, axis) < centre(b, axis); });
        }
        // The first child follows its parent; the second comes after the first's whole subtree,
        // which takes at most 2 * half - 1 nodes.
        const u32 left_node = r.node + 1, right_node = left_node + 2 * half - 1;
        n.count = 0;
        n.start = right_node;
        node_count = std::max(node_count, right_node + 2 * (r.count - half) - 1);
        pending[top++] = {right_node, r.start + half, r.count - half, r.depth + 1};
        pending[top++] = {left_node, r.start, half, r.depth + 1};
    }
}

void static_tree_t::walk(const vec3& from, const vec3& to, visit_fn visit, void* user, const f32* reach) const
{
    if (node_count == 0) return;
    slabs_t seg;
    for (int k = 0; k < 3; ++k) {
        seg.o[k] = from[k];
        const f32 d = to[k] - from[k];
        seg.inv[k] = d != 0.0f ? 1.0f / d : 1e30f;
    }
    struct pending_t {
        u32 node;   // index into nodes
        f32 t_in;   // where the segment enters it
    };
    pending_t pending[walk_limit];
    int top = 0;
    f32 t = 0.0f;
    if (seg.enter(nodes[0].lo, nodes[0].hi, std::min(*reach, 1.0f), &t)) pending[top++] = {0, t};
    while (top > 0) {
        const pending_t p = pending[--top];
        const f32 limit = std::min(*reach, 1.0f);
        if (p.t_in > limit) continue;   // the reach came nearer after it was pushed
        const node_t& n = nodes[p.node];
        if (n.count) {
            for (u32 i = n.start; i < n.start + n.count; ++i) {
                const item_t& it = items[order[i]];
                if (seg.enter(it.lo, it.hi, std::min(*reach, 1.0f), &t) && !visit(it.geom, user)) return;
            }
            continue;
        }
        const u32 a = p.node + 1, b = n.start;
        f32 ta = 0.0f, tb = 0.0f;
        const bool in_a = seg.enter(nodes[a].lo, nodes[a].hi, limit, &ta);
        const bool in_b = seg.enter(nodes[b].lo, nodes[b].hi, limit, &tb);
        // The nearer child goes on top, so that it is searched first and lowers the reach.
        if (in_a && in_b && top + 2 <= walk_limit) {
            if (ta <= tb) {
                pending[top++] = {b, tb};
                pending[top++] = {a, ta};
            } else {
                pending[top++] = {a, ta};
                pending[top++] = {b, tb};
            }
        } else if (in_a && top < walk_limit) {
            pending[top++] = {a, ta};
        } else if (in_b && top < walk_limit) {
            pending[top++] = {b, tb};
        }
    }
}
