#include "world/physics/static_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "module/base/host_table.h"
#include "module/base/whole_number.h"
#include "world/collision/cd_overlap.h"
#include "world/collision/cd_slab4.h"

namespace {

constexpr u32 first_capacity = 64;   // boxes the first block has room for
constexpr f32 walk_pad = 1e-2f;      // world units a box is grown by against the walk's rounding

// Starts fetching the head of a geom the walk is about to hand its visitor (its table of calls
// and its transform, which every segment test reads), while the walk goes on. Only the address
// is used: a fetch never reads through it.
inline void prefetch_geom(const cd_geo_t* g)
{
    __builtin_prefetch(g);
}

}  // namespace

// Whether the segment comes within the ball of a fit_ball item: the ball inscribed in its box
// drawn in by the inset, grown by the walk's pad.
bool static_tree_t::meets_ball(const item_t& it, const vec3& from, const vec3& to)
{
    const vec3 lo(it.lo[0], it.lo[1], it.lo[2]), hi(it.hi[0], it.hi[1], it.hi[2]);
    const vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    const f32 radius = std::min(half.x, std::min(half.y, half.z)) - fit_inset + walk_pad;
    return segment_reaches_sphere(&from, &to, &centre, radius);
}

static_tree_t::~static_tree_t()
{
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

bool static_tree_t::grow()
{
    const u32 wanted = capacity ? capacity * 2 : first_capacity;
    const size_t head = (sizeof(item_t) + sizeof(u32) + 2 * sizeof(node_t)) * size_t{wanted};
    const size_t bytes = head + alignof(wide_t) - 1 + sizeof(wide_t) * size_t{wanted};
    void* fresh = host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
    if (!fresh) return false;
    auto* fresh_items = static_cast<item_t*>(fresh);
    auto* fresh_nodes = reinterpret_cast<node_t*>(fresh_items + wanted);
    auto* fresh_order = reinterpret_cast<u32*>(fresh_nodes + 2 * size_t{wanted});
    // The four-wide nodes start on a cache line, whatever alignment the host's allocator gives.
    const uintptr_t tail = reinterpret_cast<uintptr_t>(static_cast<u8*>(fresh) + head);
    auto* fresh_wide = reinterpret_cast<wide_t*>((tail + alignof(wide_t) - 1) & ~uintptr_t{alignof(wide_t) - 1});
    if (count) std::memcpy(fresh_items, items, sizeof(item_t) * count);
    if (block && host->mem_sys_free) host->mem_sys_free(block);
    block = fresh;
    items = fresh_items;
    nodes = fresh_nodes;
    order = fresh_order;
    wide = fresh_wide;
    capacity = wanted;
    return true;
}

i32 static_tree_t::find(const cd_geo_t* g) const
{
    for (u32 i = 0; i < count; ++i)
        if (items[i].geom == g) return static_cast<i32>(i);
    return -1;
}

void static_tree_t::add(cd_geo_t* g, const vec3& lo, const vec3& hi, fit_t fit)
{
    stale = true;
    if (broken) {
        ++count;   // counted, so that the tree knows when it is empty again
        return;
    }
    if (count == capacity && !grow()) {
        // The traces still find every geom, through the spatial hash, only slower.
        if (host->error) host->error("[static_tree_t] no room for box %u (out of memory); traces walk the spatial hash", count + 1);
        broken = true;
        ++count;
        return;
    }
    items[count++] = item_t{g, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, fit};
}

void static_tree_t::set_box(const cd_geo_t* g, const vec3& lo, const vec3& hi)
{
    if (broken) return;
    const i32 i = find(g);
    if (i < 0) return;
    items[i] = item_t{items[i].geom, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, items[i].fit};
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
    wide_count = 0;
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
        // Centres so far out that their span overflows are split at the median.
        if (r.depth < balance_depth && span > 0.0f && std::isfinite(span)) {
            struct bin_t {
                u32 count = 0;
                f32 lo[3] = {3.4e38f, 3.4e38f, 3.4e38f}, hi[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
            } bin[bins];
            const f32 scale = bins / span;
            // A centre that is not a number (an item whose bounds are not) falls into the first bin.
            auto bin_of = [&](u32 item) {
                return static_cast<int>(grid_cell_clamped((centre(item, axis) - clo[axis]) * scale, static_cast<u32>(bins)));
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
    (void)widen(0);
    for (int a = 0; a < 3; ++a) {
        reach_lo[a] = std::min(std::min(wide[0].box[2 * a][0], wide[0].box[2 * a][1]),
                               std::min(wide[0].box[2 * a][2], wide[0].box[2 * a][3]));
        reach_hi[a] = std::max(std::max(wide[0].box[2 * a + 1][0], wide[0].box[2 * a + 1][1]),
                               std::max(wide[0].box[2 * a + 1][2], wide[0].box[2 * a + 1][3]));
    }
}

// The four-wide node for the binary subtree below node: a leaf's boxes, or the node's two
// children with the largest of them opened into its own children (a leaf into its boxes) while
// the four slots have room. Every node but a root of one box gets two slots or more, so the copy
// needs no more nodes than there are boxes.
u32 static_tree_t::widen(u32 node) const
{
    const u32 index = wide_count++;
    u32 kids[4];   // binary node index, or item_bit | item index
    u32 kid_count = 0;
    auto open = [&](u32 n, u32* out, u32* out_count) {
        const node_t& b = nodes[n];
        if (b.count) {
            for (u32 i = b.start; i < b.start + b.count; ++i) out[(*out_count)++] = item_bit | order[i];
        } else {
            out[(*out_count)++] = n + 1;
            out[(*out_count)++] = b.start;
        }
    };
    open(node, kids, &kid_count);
    for (;;) {
        int best = -1;
        f32 best_area = -1.0f;
        for (u32 k = 0; k < kid_count; ++k) {
            if (kids[k] & item_bit) continue;
            const node_t& b = nodes[kids[k]];
            const u32 grows_by = b.count ? b.count - 1 : 1;
            if (kid_count + grows_by > 4) continue;
            const f32 x = b.hi[0] - b.lo[0], y = b.hi[1] - b.lo[1], z = b.hi[2] - b.lo[2];
            const f32 area = x * y + y * z + z * x;
            if (area > best_area) {
                best_area = area;
                best = static_cast<int>(k);
            }
        }
        if (best < 0) break;
        u32 opened[4] = {};
        u32 opened_count = 0;
        open(kids[best], opened, &opened_count);
        kids[best] = opened[0];
        for (u32 i = 1; i < opened_count; ++i) kids[kid_count++] = opened[i];
    }
    for (u32 k = 0; k < 4; ++k) {
        f32 lo[3] = {3.37e38f, 3.37e38f, 3.37e38f}, hi[3] = {-3.37e38f, -3.37e38f, -3.37e38f};
        u32 child = 0;
        if (k < kid_count) {
            const bool item = kids[k] & item_bit;
            const f32* blo = item ? items[kids[k] & ~item_bit].lo : nodes[kids[k]].lo;
            const f32* bhi = item ? items[kids[k] & ~item_bit].hi : nodes[kids[k]].hi;
            // A geom that keeps inside its box is met by the box drawn in to it.
            const f32 inset = item && items[kids[k] & ~item_bit].fit != fit_loose ? fit_inset : 0.0f;
            for (int a = 0; a < 3; ++a) {
                lo[a] = blo[a] + inset - walk_pad;
                hi[a] = bhi[a] - inset + walk_pad;
            }
            child = item ? kids[k] : widen(kids[k]);
        }
        for (int a = 0; a < 3; ++a) {
            wide[index].box[2 * a][k] = lo[a];
            wide[index].box[2 * a + 1][k] = hi[a];
        }
        wide[index].child[k] = child;
    }
    return index;
}

// A walk opens each node at most once: a node is reached only from its parent's slot, and an
// unused slot (child word 0) is masked off before its box is tested, so no segment, finite or
// not, leads back to the root. A walk that would open more nodes than the tree holds has met a
// fault of the tree's own; it stops there, reported once.
void static_tree_t::walk_nodes(const vec3& from, const vec3& to, visit_fn visit, void* user, const f32* reach) const
{
    if (!cd_finite_segment(from, to)) return;
    const cd_slab4_t slabs(from, to - from);
    // The nodes this walk opens, added to the tree's count however the walk ends.
    struct tally_t {
        u64& total;
        u32 nodes = 0;
        ~tally_t() { total += nodes; }
    } tally{opened};
    struct pending_t {
        u32 ref;    // wide node index, or item_bit | item index
        f32 t_in;   // where the segment enters it
    };
    pending_t pending[wide_pending];
    int top = 0;
    u32 ref = 0;   // the root
    for (;;) {
        if (ref & item_bit) {
            const item_t& it = items[ref & ~item_bit];
            if (!(it.fit == fit_ball && !meets_ball(it, from, to)) && !visit(it.geom, user)) return;
        } else {
            if (++tally.nodes > wide_count) {
                if (!overrun_told && host->error)
                    host->error("[static_tree_t] a walk opened more than the tree's %u nodes; it stops there", wide_count);
                overrun_told = true;
                return;
            }
            const wide_t& n = wide[ref];
            alignas(16) f32 enter[4];
            const int mask = slabs.enter(n.box, std::min(*reach, 1.0f), 1.0f, enter) & cd_slots_used(n.child);
            if (mask && !(mask & (mask - 1))) {   // one child met: no order to keep
                ref = n.child[__builtin_ctz(static_cast<unsigned>(mask))];
                if (ref & item_bit) prefetch_geom(items[ref & ~item_bit].geom);
                continue;
            }
            if (mask) {
                // The children met, farthest first: the nearest is searched at once and lowers
                // the reach before the others, which wait, are opened.
                pending_t met[4];
                int met_count = 0;
                for (unsigned bits = static_cast<unsigned>(mask); bits; bits &= bits - 1) {
                    const int k = __builtin_ctz(bits);
                    const pending_t e{n.child[k], enter[k]};
                    if (e.ref & item_bit) prefetch_geom(items[e.ref & ~item_bit].geom);
                    int j = met_count++;
                    while (j > 0 && met[j - 1].t_in < e.t_in) {
                        met[j] = met[j - 1];
                        --j;
                    }
                    met[j] = e;
                }
                for (int k = 0; k < met_count - 1 && top < wide_pending; ++k) {
                    // A waiting node is fetched while the nearer ones are searched.
                    if (!(met[k].ref & item_bit)) __builtin_prefetch(&wide[met[k].ref]);
                    pending[top++] = met[k];
                }
                ref = met[met_count - 1].ref;
                continue;
            }
        }
        // The next waiting child that still lies within the reach, which may have come nearer
        // since it was pushed.
        for (;;) {
            if (top == 0) return;
            const pending_t& p = pending[--top];
            if (p.t_in <= std::min(*reach, 1.0f)) {
                ref = p.ref;
                break;
            }
        }
    }
}
