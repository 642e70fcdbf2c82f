#include "world/collision/cd_bvwalk.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "module/base/host_table.h"
#include "world/collision/cd_slab4.h"

namespace {

constexpr float det_epsilon = 1e-6f;       // as the shapes' segment/triangle test
constexpr float box_margin = 1e-3f;        // world units every box grows by, plus ...
constexpr float box_margin_rel = 2e-6f;    // ... this share of its largest coordinate
// The exit fraction of a box is raised by this share before it is compared with the entry: the
// two come from a subtraction and a product each, a few units in the last place apart from
// the exact values whatever the distance, so no segment that meets a box is turned away.
constexpr float exit_slack = 1.0f + 1e-5f;
constexpr float no_box_min = 3.37e38f;     // an unused slot: a box no segment enters
constexpr float no_box_max = -3.37e38f;
constexpr u32 walk_leaf_limit = 8;         // triangles a subtree may hold to be walked as one leaf

void* mem_alloc(size_t bytes)
{
    return host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
}

void mem_free(void* block)
{
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

// x, y, z minima and maxima of a box under construction.
struct box6_t {
    float lo[3] = {no_box_min, no_box_min, no_box_min};
    float hi[3] = {no_box_max, no_box_max, no_box_max};

    void add(const vec3& p)
    {
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k]) lo[k] = p[k];
            if (p[k] > hi[k]) hi[k] = p[k];
        }
    }
    void add(const box6_t& b)
    {
        for (int k = 0; k < 3; ++k) {
            if (b.lo[k] < lo[k]) lo[k] = b.lo[k];
            if (b.hi[k] > hi[k]) hi[k] = b.hi[k];
        }
    }
};

float half_area(const cd_bvnode_t* n)
{
    const float x = n->max[0] - n->min[0], y = n->max[1] - n->min[1], z = n->max[2] - n->min[2];
    return x * y + y * z + z * x;
}

// The pass before the copy: how much room it takes, and how deep the tree is.
struct tree_count_t {
    u32 inner = 0;
    u32 leaves = 0;
    u32 ids = 0;
    u32 packets = 0;
    u32 depth = 0;

    void visit(const cd_bvnode_t* n, u32 level)
    {
        if (level > depth) depth = level;
        if (n->is_leaf()) {
            ++leaves;
            ids += cd_as_leaf(n)->count;
            packets += (cd_as_leaf(n)->count + 3u) / 4u;
            return;
        }
        ++inner;
        visit(n->left, level + 1);
        visit(n->right, level + 1);
    }
};

// Writes the copy into the arrays of a walk whose counts start at 0.
struct copier_t {
    cd_bvwalk_node_t* nodes = nullptr;
    cd_bvwalk_tri4_t* tris = nullptr;
    u32 node_count = 0;
    u32 tri_count = 0;
    const void* owner = nullptr;
    cd_bvwalk_corners_fn corners = nullptr;
    bool failed = false;

    // The triangles below n, up to cap; cap + 1 when there are more.
    static u32 small_count(const cd_bvnode_t* n, u32 cap)
    {
        if (n->is_leaf()) return cd_as_leaf(n)->count;
        const u32 left = small_count(n->left, cap);
        if (left > cap) return cap + 1;
        const u32 right = small_count(n->right, cap - left);
        return right > cap - left ? cap + 1 : left + right;
    }

    // A subtree the walk takes as one leaf: few enough triangles that testing them all costs
    // less than the nodes above them.
    static bool walked_as_leaf(const cd_bvnode_t* n)
    {
        return n->is_leaf() || small_count(n, walk_leaf_limit) <= walk_leaf_limit;
    }

    // The triangles below n, in leaf order, in packets at the end of the list; answers the child
    // word, *count the number of packets.
    u32 leaf(const cd_bvnode_t* n, box6_t* box, u32* count)
    {
        const u32 first = tri_count;
        u32 slot = 0;
        add_leaves(n, box, &slot);
        *count = tri_count - first;
        return cd_bvwalk_leaf_bit | first;
    }

    void add_leaves(const cd_bvnode_t* n, box6_t* box, u32* slot)
    {
        if (!n->is_leaf()) {
            add_leaves(n->left, box, slot);
            add_leaves(n->right, box, slot);
            return;
        }
        const cd_bvleaf_t* lf = cd_as_leaf(n);
        for (u32 i = 0; i < lf->count; ++i) {
            const vec3 *a, *b, *c;
            if (!corners(owner, lf->ids[i], &a, &b, &c)) {
                failed = true;
                continue;
            }
            if (*slot == 0) {
                // A fresh packet starts as four flat triangles.
                cd_bvwalk_tri4_t& fresh = tris[tri_count++];
                std::memset(&fresh, 0, sizeof fresh);
            }
            cd_bvwalk_tri4_t& pk = tris[tri_count - 1];
            const vec3 e1 = *b - *a, e2 = *c - *a;
            for (int k = 0; k < 3; ++k) {
                pk.a[k][*slot] = (*a)[k];
                pk.e1[k][*slot] = e1[k];
                pk.e2[k][*slot] = e2[k];
            }
            pk.feature[*slot] = lf->ids[i];
            *slot = (*slot + 1) & 3u;
            box->add(*a);
            box->add(*b);
            box->add(*c);
        }
    }

    // A node for the binary subtree below n: its two children, then the larger inner child
    // opened into its own two while fewer than four are gathered.
    u32 node(const cd_bvnode_t* n, box6_t* box)
    {
        const u32 index = node_count++;
        const cd_bvnode_t* kids[4] = {n->left, n->right, nullptr, nullptr};
        int count = 2;
        while (count < 4) {
            int open = -1;
            float area = -1.0f;
            for (int k = 0; k < count; ++k)
                if (!walked_as_leaf(kids[k]) && half_area(kids[k]) > area) {
                    area = half_area(kids[k]);
                    open = k;
                }
            if (open < 0) break;
            const cd_bvnode_t* o = kids[open];
            kids[open] = o->left;
            kids[count++] = o->right;
        }
        cd_bvwalk_node_t& out = nodes[index];
        for (int k = 0; k < 4; ++k) {
            box6_t b;
            u32 ref = 0, tris_below = 0;
            if (k < count) ref = walked_as_leaf(kids[k]) ? leaf(kids[k], &b, &tris_below) : node(kids[k], &b);
            if (k < count && b.lo[0] <= b.hi[0]) {
                float reach = 0.0f;
                for (int a = 0; a < 3; ++a) reach = std::fmax(reach, std::fmax(std::fabs(b.lo[a]), std::fabs(b.hi[a])));
                const float m = box_margin + box_margin_rel * reach;
                for (int a = 0; a < 3; ++a) {
                    b.lo[a] -= m;
                    b.hi[a] += m;
                }
                box->add(b);
            } else {
                b = box6_t{};   // no slot, or a leaf without triangles: never entered
            }
            for (int a = 0; a < 3; ++a) {
                nodes[index].box[2 * a][k] = b.lo[a];
                nodes[index].box[2 * a + 1][k] = b.hi[a];
            }
            out.child[k] = ref;
            out.count[k] = tris_below;
        }
        return index;
    }
};

constexpr uintptr_t node_line = alignof(cd_bvwalk_node_t);

#if !defined(__SSE2__)
// The shapes' two-sided segment/triangle test on slot k of a packet: the same operations in
// the same order, so both answer alike to the last bit.
inline bool hit_triangle(const cd_bvwalk_tri4_t& pk, int k, const vec3& start, const vec3& delta, float* t)
{
    struct {
        vec3 a, e1, e2;
    } tri{{pk.a[0][k], pk.a[1][k], pk.a[2][k]}, {pk.e1[0][k], pk.e1[1][k], pk.e1[2][k]},
          {pk.e2[0][k], pk.e2[1][k], pk.e2[2][k]}};
    const vec3 p = delta.cross(tri.e2);
    const float det = tri.e1.dot(p);
    const vec3 s = start - tri.a;
    const vec3 q = s.cross(tri.e1);
    const float u = s.dot(p);
    const float v = delta.dot(q);
    if (det > det_epsilon) {
        if (!(u >= 0.0f && u <= det && v >= 0.0f && u + v <= det)) return false;
    } else if (det < -det_epsilon) {
        if (!(u <= 0.0f && u >= det && v <= 0.0f && u + v >= det)) return false;
    } else {
        return false;
    }
    const float ti = tri.e2.dot(q) / det;
    if (!(ti >= 0.0f && ti <= 1.0f)) return false;
    *t = ti;
    return true;
}
#endif


// The unit normal of slot k's triangle (a, b, c) as its plane equation has it: (c - a) x (b - a)
// scaled to unit length, zero for a flat triangle. The packet holds both edges, so the hit's
// normal needs none of the shape's own arrays.
vec3 packet_normal(const cd_bvwalk_tri4_t& pk, int k)
{
    const vec3 e1(pk.e1[0][k], pk.e1[1][k], pk.e1[2][k]), e2(pk.e2[0][k], pk.e2[1][k], pk.e2[2][k]);
    vec3 n = e2.cross(e1);
    const float len = n.length();
    if (!(len > 0.0f)) return vec3();
    return n * (1.0f / len);
}
}  // namespace

cd_bvwalk_t::~cd_bvwalk_t()
{
    clear();
}

void cd_bvwalk_t::clear()
{
    mem_free(block);
    block = nullptr;
    nodes = nullptr;
    tris = nullptr;
    node_count = tri_count = 0;
}

size_t cd_bvwalk_t::room_for(const cd_bvnode_t* root, size_t* tri_bytes)
{
    if (!root) return 0;
    tree_count_t count;
    count.visit(root, 0);
    // A level leaves at most three children waiting; a root that is a leaf gets a node of its own.
    if (3u * (count.depth + 1u) + 1u > static_cast<u32>(cd_bvwalk_stack) || count.ids >= cd_bvwalk_leaf_bit) return 0;
    const size_t node_bytes = sizeof(cd_bvwalk_node_t) * (count.inner ? count.inner : 1u);
    const size_t packet_bytes = sizeof(cd_bvwalk_tri4_t) * (count.packets ? count.packets : 1u);
    if (tri_bytes) *tri_bytes = packet_bytes;
    return node_line - 1 + packet_bytes + node_line - 1 + node_bytes;
}

bool cd_bvwalk_t::build(const cd_bvnode_t* root, const void* owner, cd_bvwalk_corners_fn corners, void* spare,
                        size_t spare_bytes)
{
    clear();
    size_t tri_bytes = 0;
    const size_t need = corners ? room_for(root, &tri_bytes) : 0;
    if (need == 0) {
        mem_free(spare);
        return false;
    }
    u8* mem = static_cast<u8*>(spare);
    if (!mem || spare_bytes < need) {
        mem_free(spare);
        mem = static_cast<u8*>(mem_alloc(need));
    }
    if (!mem) return false;
    // The packets come first, as many as counted; the nodes follow on a cache line, whatever
    // alignment the host's allocator gives. The room for nodes is what the binary tree could
    // need, and most of it stays untouched: behind the packets, it maps no page it does not use.
    auto line_up = [](u8* p) { return p + ((node_line - reinterpret_cast<uintptr_t>(p) % node_line) % node_line); };
    u8* first_packet = line_up(mem);
    copier_t c;
    c.tris = reinterpret_cast<cd_bvwalk_tri4_t*>(first_packet);
    c.nodes = reinterpret_cast<cd_bvwalk_node_t*>(line_up(first_packet + tri_bytes));
    c.owner = owner;
    c.corners = corners;
    box6_t all;
    if (root->is_leaf()) {
        // One node whose first slot is the leaf.
        cd_bvwalk_node_t& n = c.nodes[c.node_count++];
        box6_t b;
        u32 tris_below = 0;
        n.child[0] = c.leaf(root, &b, &tris_below);
        n.count[0] = tris_below;
        for (int k = 1; k < 4; ++k) n.child[k] = n.count[k] = 0;
        const bool any = b.lo[0] <= b.hi[0];
        for (int a = 0; a < 3; ++a) {
            float reach = std::fmax(std::fabs(b.lo[a]), std::fabs(b.hi[a]));
            const float m = box_margin + box_margin_rel * reach;
            for (int k = 0; k < 4; ++k) {
                n.box[2 * a][k] = (k == 0 && any) ? b.lo[a] - m : no_box_min;
                n.box[2 * a + 1][k] = (k == 0 && any) ? b.hi[a] + m : no_box_max;
            }
        }
    } else {
        (void)c.node(root, &all);
    }
    if (c.failed) {
        mem_free(mem);
        return false;
    }
    block = mem;
    nodes = c.nodes;
    tris = c.tris;
    node_count = c.node_count;
    tri_count = c.tri_count;
    return true;
}

bool cd_bvwalk_t::nearest(const vec3* start, const vec3* delta, float* t, u32* feature, vec3* normal,
                          float limit) const
{
    if (!block || !cd_finite(*start) || !cd_finite(*delta)) return false;
    const cd_bvwalk_tri4_t* best_pk = nullptr;   // the packet and slot of the nearest hit
    int best_slot = 0;
    const vec3 o = *start, d = *delta;
    // The nodes this walk opens, added to the copy's count however the walk ends. A node is
    // reached only from its parent's slot and an unused slot is masked off before its box is
    // tested, so a walk opens each node at most once; one that would open more has met a fault
    // of the copy's own and stops there, reported once.
    struct tally_t {
        u64& total;
        u32 nodes = 0;
        ~tally_t() { total += nodes; }
    } tally{opened};
    // A start outside a slab pair the segment runs parallel to lands far beyond its end.
    const cd_slab4_t slabs(o, d);

    struct pending_t {
        u32 ref;        // node index, or leaf bit and first triangle
        u32 count;      // triangles of a leaf
        float t_enter;  // where the segment enters it
    };
    pending_t pending[cd_bvwalk_stack];
    int top = 0;
    float best = limit < 1.0f ? limit : 1.0f;
    bool hit = false;
    u32 ref = 0;   // the root
    u32 ref_count = 0;

#if defined(__SSE2__)
    const __m128 ox = slabs.ox, oy = slabs.oy, oz = slabs.oz;
    const __m128 zero = _mm_setzero_ps();
    const __m128 dx = _mm_set1_ps(d.x), dy = _mm_set1_ps(d.y), dz = _mm_set1_ps(d.z);
    const __m128 eps = _mm_set1_ps(det_epsilon), neg_eps = _mm_set1_ps(-det_epsilon), one = _mm_set1_ps(1.0f);
#endif
    for (;;) {
        if (!(ref & cd_bvwalk_leaf_bit)) {
            if (++tally.nodes > node_count) {
                if (!overrun_told)
                    host->error("[cd_bvwalk_t] a walk opened more than the copy's %u nodes; it stops there", node_count);
                overrun_told = true;
                return false;
            }
            const cd_bvwalk_node_t& n = nodes[ref];
            alignas(16) float enter[4];
            const int mask = slabs.enter(n.box, best, exit_slack, enter) & cd_slots_used(n.child, n.count);
            if (mask && !(mask & (mask - 1))) {
                // One child met: walked at once.
                const int k = __builtin_ctz(static_cast<unsigned>(mask));
                ref = n.child[k];
                ref_count = n.count[k];
                continue;
            }
            if (mask) {
                // The children met, nearest last: it is walked at once, the others wait.
                pending_t met[4];
                int count = 0;
                for (unsigned bits = static_cast<unsigned>(mask); bits; bits &= bits - 1) {
                    const int k = __builtin_ctz(bits);
                    pending_t e{n.child[k], n.count[k], enter[k]};
                    int j = count++;
                    while (j > 0 && met[j - 1].t_enter < e.t_enter) {
                        met[j] = met[j - 1];
                        --j;
                    }
                    met[j] = e;
                }
                for (int k = 0; k < count - 1 && top < cd_bvwalk_stack; ++k) pending[top++] = met[k];
                ref = met[count - 1].ref;
                ref_count = met[count - 1].count;
                continue;
            }
        } else {
            const cd_bvwalk_tri4_t* run = tris + (ref & ~cd_bvwalk_leaf_bit);
            for (u32 i = 0; i < ref_count; ++i) {
                const cd_bvwalk_tri4_t& pk = run[i];
#if defined(__SSE2__)
                // The segment test of the shapes on four triangles at once, lane by lane the
                // same operations in the same order (no fused steps), so each lane answers to
                // the last bit as the single test would.
                const __m128 e1x = _mm_load_ps(pk.e1[0]), e1y = _mm_load_ps(pk.e1[1]), e1z = _mm_load_ps(pk.e1[2]);
                const __m128 e2x = _mm_load_ps(pk.e2[0]), e2y = _mm_load_ps(pk.e2[1]), e2z = _mm_load_ps(pk.e2[2]);
                // p = delta x e2
                const __m128 px = _mm_sub_ps(_mm_mul_ps(dy, e2z), _mm_mul_ps(dz, e2y));
                const __m128 py = _mm_sub_ps(_mm_mul_ps(dz, e2x), _mm_mul_ps(dx, e2z));
                const __m128 pz = _mm_sub_ps(_mm_mul_ps(dx, e2y), _mm_mul_ps(dy, e2x));
                const __m128 det = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, px), _mm_mul_ps(e1y, py)), _mm_mul_ps(e1z, pz));
                // s = start - a, q = s x e1
                const __m128 sx = _mm_sub_ps(ox, _mm_load_ps(pk.a[0]));
                const __m128 sy = _mm_sub_ps(oy, _mm_load_ps(pk.a[1]));
                const __m128 sz = _mm_sub_ps(oz, _mm_load_ps(pk.a[2]));
                const __m128 qx = _mm_sub_ps(_mm_mul_ps(sy, e1z), _mm_mul_ps(sz, e1y));
                const __m128 qy = _mm_sub_ps(_mm_mul_ps(sz, e1x), _mm_mul_ps(sx, e1z));
                const __m128 qz = _mm_sub_ps(_mm_mul_ps(sx, e1y), _mm_mul_ps(sy, e1x));
                const __m128 u = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, px), _mm_mul_ps(sy, py)), _mm_mul_ps(sz, pz));
                const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, qx), _mm_mul_ps(dy, qy)), _mm_mul_ps(dz, qz));
                const __m128 uv = _mm_add_ps(u, v);
                // Front: det > eps and each of u >= 0, u <= det, v >= 0, u + v <= det; back: the
                // mirror. Each bound must hold, so a product that overflowed to no number misses.
                const __m128 front_in = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, det)),
                                                   _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(uv, det)));
                const __m128 back_in = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(u, zero), _mm_cmpge_ps(u, det)),
                                                  _mm_and_ps(_mm_cmple_ps(v, zero), _mm_cmpge_ps(uv, det)));
                const __m128 in = _mm_or_ps(_mm_and_ps(front_in, _mm_cmpgt_ps(det, eps)),
                                            _mm_and_ps(back_in, _mm_cmplt_ps(det, neg_eps)));
                int lanes = _mm_movemask_ps(in);
                if (!lanes) continue;
                const __m128 num = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz));
                const __m128 ti = _mm_div_ps(num, det);
                lanes &= _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(ti, zero), _mm_cmple_ps(ti, one)));
                if (!lanes) continue;
                alignas(16) float tl[4];
                _mm_store_ps(tl, ti);
                // Slot order is list order: a tie goes to the later triangle, as one by one.
                for (unsigned bits = static_cast<unsigned>(lanes); bits; bits &= bits - 1) {
                    const int k = __builtin_ctz(bits);
                    if (tl[k] <= best) {
                        best = tl[k];
                        *feature = pk.feature[k];
                        best_pk = &pk;
                        best_slot = k;
                        hit = true;
                    }
                }
#else
                for (int k = 0; k < 4; ++k) {
                    float ti;
                    if (hit_triangle(pk, k, o, d, &ti) && ti <= best) {
                        best = ti;
                        *feature = pk.feature[k];
                        best_pk = &pk;
                        best_slot = k;
                        hit = true;
                    }
                }
#endif
            }
        }
        // The next waiting child that still lies before the nearest hit.
        for (;;) {
            if (top == 0) {
                if (hit) *t = best;
                if (hit && normal) *normal = packet_normal(*best_pk, best_slot);
                return hit;
            }
            const pending_t& p = pending[--top];
            if (p.t_enter <= best) {
                ref = p.ref;
                ref_count = p.count;
                break;
            }
        }
    }
}
