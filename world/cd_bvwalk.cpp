#include "world/cd_bvwalk.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "module/base/host_table.h"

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
    u32 depth = 0;

    void visit(const cd_bvnode_t* n, u32 level)
    {
        if (level > depth) depth = level;
        if (n->is_leaf()) {
            ++leaves;
            ids += cd_as_leaf(n)->count;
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
    cd_bvwalk_tri_t* tris = nullptr;
    u32 node_count = 0;
    u32 tri_count = 0;
    const void* owner = nullptr;
    cd_bvwalk_corners_fn corners = nullptr;
    bool failed = false;

    // The leaf's triangles at the end of the list; answers the child word, *count their number.
    u32 leaf(const cd_bvnode_t* n, box6_t* box, u32* count)
    {
        const cd_bvleaf_t* lf = cd_as_leaf(n);
        const u32 first = tri_count;
        for (u32 i = 0; i < lf->count; ++i) {
            const vec3 *a, *b, *c;
            if (!corners(owner, lf->ids[i], &a, &b, &c)) {
                failed = true;
                continue;
            }
            cd_bvwalk_tri_t& t = tris[tri_count++];
            t.a = *a;
            t.e1 = *b - *a;
            t.e2 = *c - *a;
            t.feature = lf->ids[i];
            box->add(*a);
            box->add(*b);
            box->add(*c);
        }
        *count = tri_count - first;
        return cd_bvwalk_leaf_bit | first;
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
                if (!kids[k]->is_leaf() && half_area(kids[k]) > area) {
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
            if (k < count) ref = kids[k]->is_leaf() ? leaf(kids[k], &b, &tris_below) : node(kids[k], &b);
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

// The shapes' two-sided segment/triangle test on a prepared triangle: the same operations in
// the same order, so both answer alike to the last bit.
inline bool hit_triangle(const cd_bvwalk_tri_t& tri, const vec3& start, const vec3& delta, float* t)
{
    const vec3 p = delta.cross(tri.e2);
    const float det = tri.e1.dot(p);
    const vec3 s = start - tri.a;
    const vec3 q = s.cross(tri.e1);
    const float u = s.dot(p);
    const float v = delta.dot(q);
    if (det > det_epsilon) {
        if (u < 0.0f || u > det || v < 0.0f || u + v > det) return false;
    } else if (det < -det_epsilon) {
        if (u > 0.0f || u < det || v > 0.0f || u + v < det) return false;
    } else {
        return false;
    }
    const float ti = tri.e2.dot(q) / det;
    if (!(ti >= 0.0f && ti <= 1.0f)) return false;
    *t = ti;
    return true;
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

bool cd_bvwalk_t::build(const cd_bvnode_t* root, const void* owner, cd_bvwalk_corners_fn corners)
{
    clear();
    if (!root || !corners) return false;
    tree_count_t count;
    count.visit(root, 0);
    // A level leaves at most three children waiting; a root that is a leaf gets a node of its own.
    if (3u * (count.depth + 1u) + 1u > static_cast<u32>(cd_bvwalk_stack)) return false;
    const u32 node_room = count.inner ? count.inner : 1u;
    if (count.ids >= cd_bvwalk_leaf_bit) return false;
    const size_t node_bytes = sizeof(cd_bvwalk_node_t) * node_room;
    const size_t tri_bytes = sizeof(cd_bvwalk_tri_t) * (count.ids ? count.ids : 1u);
    u8* mem = static_cast<u8*>(mem_alloc(node_line - 1 + node_bytes + tri_bytes));
    if (!mem) return false;
    // Nodes start on a cache line, whatever alignment the host's allocator gives.
    u8* first_node = mem + ((node_line - reinterpret_cast<uintptr_t>(mem) % node_line) % node_line);
    copier_t c;
    c.nodes = reinterpret_cast<cd_bvwalk_node_t*>(first_node);
    c.tris = reinterpret_cast<cd_bvwalk_tri_t*>(first_node + node_bytes);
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

bool cd_bvwalk_t::nearest(const vec3* start, const vec3* delta, float* t, u32* feature) const
{
    if (!block) return false;
    const vec3 o = *start, d = *delta;
    float inv[3];
    int near_row[3], far_row[3];
    for (int k = 0; k < 3; ++k) {
        // A zero component becomes a huge one of the same sign: the products stay finite, and a
        // start outside that slab pair lands far beyond the segment's end.
        inv[k] = d[k] != 0.0f ? 1.0f / d[k] : std::copysign(1e30f, d[k]);
        near_row[k] = inv[k] >= 0.0f ? 2 * k : 2 * k + 1;
        far_row[k] = inv[k] >= 0.0f ? 2 * k + 1 : 2 * k;
    }

    struct pending_t {
        u32 ref;        // node index, or leaf bit and first triangle
        u32 count;      // triangles of a leaf
        float t_enter;  // where the segment enters it
    };
    pending_t pending[cd_bvwalk_stack];
    int top = 0;
    float best = 1.0f;
    bool hit = false;
    u32 ref = 0;   // the root
    u32 ref_count = 0;

#if defined(__SSE2__)
    const __m128 ox = _mm_set1_ps(o.x), oy = _mm_set1_ps(o.y), oz = _mm_set1_ps(o.z);
    const __m128 ix = _mm_set1_ps(inv[0]), iy = _mm_set1_ps(inv[1]), iz = _mm_set1_ps(inv[2]);
    const __m128 zero = _mm_setzero_ps(), slack = _mm_set1_ps(exit_slack);
#endif
    for (;;) {
        if (!(ref & cd_bvwalk_leaf_bit)) {
            const cd_bvwalk_node_t& n = nodes[ref];
            alignas(16) float enter[4];
            int mask;
#if defined(__SSE2__)
            const __m128 nx = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[near_row[0]]), ox), ix);
            const __m128 fx = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[far_row[0]]), ox), ix);
            const __m128 ny = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[near_row[1]]), oy), iy);
            const __m128 fy = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[far_row[1]]), oy), iy);
            const __m128 nz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[near_row[2]]), oz), iz);
            const __m128 fz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.box[far_row[2]]), oz), iz);
            const __m128 tn = _mm_max_ps(_mm_max_ps(nx, ny), _mm_max_ps(nz, zero));
            const __m128 tf = _mm_mul_ps(_mm_min_ps(_mm_min_ps(fx, fy), _mm_min_ps(fz, _mm_set1_ps(best))), slack);
            mask = _mm_movemask_ps(_mm_cmple_ps(tn, tf));
            _mm_store_ps(enter, tn);
#else
            mask = 0;
            for (int k = 0; k < 4; ++k) {
                float tn = 0.0f, tf = best;
                for (int a = 0; a < 3; ++a) {
                    tn = std::fmax(tn, (n.box[near_row[a]][k] - o[a]) * inv[a]);
                    tf = std::fmin(tf, (n.box[far_row[a]][k] - o[a]) * inv[a]);
                }
                enter[k] = tn;
                if (tn <= tf * exit_slack) mask |= 1 << k;
            }
#endif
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
                for (int k = 0; k < count - 1; ++k) pending[top++] = met[k];
                ref = met[count - 1].ref;
                ref_count = met[count - 1].count;
                continue;
            }
        } else {
            const cd_bvwalk_tri_t* run = tris + (ref & ~cd_bvwalk_leaf_bit);
            for (u32 i = 0; i < ref_count; ++i) {
                const cd_bvwalk_tri_t& tri = run[i];
                float ti;
                if (hit_triangle(tri, o, d, &ti) && ti <= best) {
                    best = ti;
                    *feature = tri.feature;
                    hit = true;
                }
            }
        }
        // The next waiting child that still lies before the nearest hit.
        for (;;) {
            if (top == 0) {
                if (hit) *t = best;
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
