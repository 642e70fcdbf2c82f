#include "world/collision/cd_geo_mesh.h"

#include <cstring>

#include "module/base/host_table.h"
#include "world/collision/cd_bvtree.h"
#include "world/collision/cd_lanes.h"
#include "world/collision/cd_overlap.h"

namespace {

// Room for the walk's copy in the item list: two items (80 bytes) per triangle hold the room
// a copy asks for, about 74 bytes per triangle of which it writes some 47, and these few more
// the copy of a tree of one leaf.
constexpr u32 walk_spare_items = 16;

void* mem_alloc(size_t bytes)
{
    return host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
}

void mem_free(const void* block)
{
    if (block && host->mem_sys_free) host->mem_sys_free(const_cast<void*>(block));
}

// The bounds of a leaf on its five axes while its corners are added: x, y and z in the lanes of
// one register, the two diagonals in the first two of another. Each corner is taken as
// cd_bvnode_t::extend takes it, with the same comparisons and sums, so the bounds are its bits.
struct leaf_bounds_t {
    cd_lanes_t lo = cd_splat(cd_empty_min), hi = cd_splat(cd_empty_max);     // x, y, z
    cd_lanes_t dlo = cd_splat(cd_empty_min), dhi = cd_splat(cd_empty_max);   // (x+z)/2, (x-z)/2

    void add(const vec3& p)
    {
        const cd_lanes_t v = cd_load3(p);
        lo = cd_min(v, lo);
        hi = cd_max(v, hi);
        // x + z and x + (-z), which is x - z to the bit, then halved.
        const cd_lanes_t d = (cd_pick<0, 0, 0, 0>(v) + (cd_pick<2, 2, 2, 2>(v) ^ cd_lanes(0.0f, -0.0f, 0.0f, 0.0f))) *
                             cd_splat(0.5f);
        dlo = cd_min(d, dlo);
        dhi = cd_max(d, dhi);
    }
    void store(cd_bvnode_t* n) const
    {
        cd_store3(n->min, lo);
        cd_store3(n->max, hi);
        cd_store2(n->min + 3, dlo);
        cd_store2(n->max + 3, dhi);
    }
};

// Leaf of a mesh tree: the triangles' ids, bounded by their corners and widened by 1.0.
cd_bvnode_t* mesh_leaf(const cd_bvbuild_node_t* leaf, void* owner, cd_bvtree_t* tree)
{
    const auto* geom = static_cast<const cd_geo_mesh_t*>(owner);
    cd_bvleaf_t* rec = cd_as_leaf(tree->alloc_record(cd_leaf_bytes(leaf->count)));
    if (!rec) return nullptr;
    rec->node.left = rec->node.right = nullptr;
    rec->count = static_cast<u16>(leaf->count);
    rec->spare = 0;
    leaf_bounds_t bounds;
    const cd_bvitem_t* items = tree->leaf_items(leaf);
    for (u32 i = 0; i < leaf->count; ++i) {
        rec->ids[i] = items[i].id;
        // Unowned, the mesh reads its own corners; in a compound the parent answers for the id.
        const vec3 *c0, *c1, *c2;
        if (!geom->parent) {
            if (geom->triangle(items[i].id, &c0, &c1, &c2)) {
                bounds.add(*c0);
                bounds.add(*c1);
                bounds.add(*c2);
            }
            continue;
        }
        cd_prim_t prim;
        prim.feature = items[i].id;
        prim.parts = cd_part_corners;
        if (geom->get_primitive(&prim, true) && (prim.parts & cd_part_corners))
            for (int k = 0; k < 3; ++k) bounds.add(*prim.corners[k]);
    }
    bounds.store(&rec->node);
    rec->node.widen(cd_leaf_margin);
    return &rec->node;
}

}  // namespace

cd_geo_mesh_t::cd_geo_mesh_t(u32 growth_step) : growth(growth_step ? growth_step : 1)
{
    kind = 2;
    set_name("cd_geo_mesh_t");
    bbox.set_empty();
}

cd_geo_mesh_t::~cd_geo_mesh_t()
{
    mem_free(tree_block);
    free_copies();
    mem_free(meshes);
}

void cd_geo_mesh_t::free_copies()
{
    if (!own_copy) return;
    for (u32 i = 0; i < mesh_count; ++i) {
        if (meshes[i].corners != meshes[i].src_corners) mem_free(meshes[i].corners);
        meshes[i].corners = nullptr;
    }
}

void cd_geo_mesh_t::build_begin(bool copy)
{
    walk.clear();
    mem_free(tree_block);
    tree_block = nullptr;
    root = nullptr;
    free_copies();
    mesh_count = 0;
    built = 0;
    own_copy = copy ? 1 : 0;
    bbox.set_empty();
}

bool cd_geo_mesh_t::add_mesh(const vec3* corners, u32 corner_count, const u16* indices, u32 index_count,
                             const u8* matters, u32 matter_count, const u32* users, u32 user_count)
{
    if (built) {
        log_warning("error: cannot build mesh, missing build_begin");
        return false;
    }
    if (mesh_count == cd_mesh_limit) {
        log_warning("error: cannot build another mesh, mesh limit (0xfff) hit");
        return false;
    }
    // Indices come from model and map files: each must name a corner, and whole triangles only.
    if (index_count % 3 != 0 || (index_count && (!indices || !corners))) {
        log_warning("error: mesh of %u indices is not made of whole triangles", index_count);
        return false;
    }
    if (index_count > cd_mesh_index_limit) {
        log_warning("error: mesh of %u indices is beyond the limit (%u)", index_count, cd_mesh_index_limit);
        return false;
    }
    for (u32 i = 0; i < index_count; ++i)
        if (indices[i] >= corner_count) {
            log_warning("error: mesh index %u is %u, beyond its %u corners", i, indices[i], corner_count);
            return false;
        }
    if (mesh_count == capacity) {
        const u32 cap = capacity + growth;
        auto* grown = static_cast<cd_mesh_rec_t*>(mem_alloc(sizeof(cd_mesh_rec_t) * cap));
        if (!grown) {
            log_warning("error: cannot allocate enough memory for mesh");
            return false;
        }
        if (meshes) std::memcpy(grown, meshes, sizeof(cd_mesh_rec_t) * mesh_count);
        mem_free(meshes);
        meshes = grown;
        capacity = cap;
    }
    cd_mesh_rec_t rec;
    rec.src_corners = corners;
    rec.corners = corners;
    if (own_copy && corner_count) {
        auto* copy = static_cast<vec3*>(mem_alloc(sizeof(vec3) * corner_count));
        if (!copy) {
            log_warning("error: cannot allocate enough memory for mesh");
            return false;
        }
        std::memcpy(copy, corners, sizeof(vec3) * corner_count);
        rec.corners = copy;
    }
    rec.corner_count = corner_count;
    rec.indices = indices;
    rec.index_count = index_count;
    rec.matters = matters;
    rec.matter_count = matters ? matter_count : 0;
    rec.users = users;
    rec.user_count = users ? user_count : 0;
    meshes[mesh_count++] = rec;
    return true;
}

void cd_geo_mesh_t::set_bsphere()
{
    bsphere.centre = vec3((bbox.min[0] + bbox.max[0]) * 0.5f, (bbox.min[1] + bbox.max[1]) * 0.5f,
                          (bbox.min[2] + bbox.max[2]) * 0.5f);
    bsphere.radius = (vec3(bbox.max[0], bbox.max[1], bbox.max[2]) - bsphere.centre).length() + cd_sphere_margin;
}

void cd_geo_mesh_t::build_tree(float min_size, u16 leaf_limit)
{
    if (built) return;
    cd_bvtree_t builder(512, 128);
    builder.set_build(this, min_size, leaf_limit, mesh_leaf, nullptr, nullptr);
    builder.keep_items = true;
    u32 triangles = 0;
    for (u32 m = 0; m < mesh_count; ++m) triangles += meshes[m].index_count / 3;
    // The item list is reserved with room for the walk's copy as well, which takes the list's
    // block over once the tree is written: pages touched by the items are not mapped twice, and
    // the part the items leave untouched costs nothing until the copy writes it.
    if (!builder.reserve(2u * triangles + walk_spare_items)) {
        log_error("cannot allocate the tree items of %u triangles", triangles);
        return;
    }
    for (u32 m = 0; m < mesh_count; ++m) {
        const cd_mesh_rec_t& rec = meshes[m];
        for (u32 i = 0; i + 2 < rec.index_count; i += 3) {
            const vec3& c0 = rec.corners[rec.indices[i]];
            const vec3& c1 = rec.corners[rec.indices[i + 1]];
            const vec3& c2 = rec.corners[rec.indices[i + 2]];
            cd_bvitem_t* it = builder.add_leaf();
            if (!it) {
                log_error("cannot allocate the tree items of mesh %u", m);
                return;
            }
            it->id = (m << 20) | i;
            it->centre = (c0 + c1 + c2) * 0.33333334f;
            it->min = vec3::min(c0, vec3::min(c1, c2));
            it->max = vec3::max(c0, vec3::max(c1, c2));
        }
    }
    u32 bytes = 0;
    root = builder.build(&bytes, &tree_block);
    if (!root && triangles > 0) log_error("cannot allocate the tree of %u triangles", triangles);
    bbox.set_empty();
    if (root) {
        bbox = *root;
        bbox.left = bbox.right = nullptr;
        bbox.widen(0.5f);
        set_bsphere();
        size_t spare_bytes = 0;
        void* spare = builder.take_items(&spare_bytes);
        make_walk(spare, spare_bytes);
    }
    built = 1;
}

bool cd_geo_mesh_t::walk_corners(const void* geom, u32 feature, const vec3** c0, const vec3** c1, const vec3** c2)
{
    return static_cast<const cd_geo_mesh_t*>(geom)->triangle(feature, c0, c1, c2);
}

void cd_geo_mesh_t::make_walk(void* spare, size_t spare_bytes)
{
    if (!walk.build(root, this, walk_corners, spare, spare_bytes))
        log_warning("WARNING: no flat copy of the tree for traces, they walk the tree itself");
}

bool cd_geo_mesh_t::trace_nearest_below(const cd_bvnode_t* below, const vec3* start, const vec3* delta, u32 spare,
                                        float* t, u32* feature) const
{
    if (below != root || !walk.ready()) return cd_geo_t::trace_nearest_below(below, start, delta, spare, t, feature);
    if (delta->length_sq() <= 0.0f) return false;
    return walk.nearest(start, delta, t, feature);
}

cd_bvnode_t* cd_geo_mesh_t::get_tree(void** ctx) const
{
    if (ctx) *ctx = nullptr;
    return root;
}

void cd_geo_mesh_t::release_tree(void**) const {}

bool cd_geo_mesh_t::triangle(u32 feature, const vec3** c0, const vec3** c1, const vec3** c2) const
{
    const u32 m = feature >> 20;
    const u32 i = feature & 0xFFFFFu;
    if (m >= mesh_count) return false;
    const cd_mesh_rec_t& rec = meshes[m];
    if (i + 2 >= rec.index_count || !rec.corners) return false;
    *c0 = &rec.corners[rec.indices[i]];
    *c1 = &rec.corners[rec.indices[i + 1]];
    *c2 = &rec.corners[rec.indices[i + 2]];
    return true;
}

cd_prim_t* cd_geo_mesh_t::get_primitive(cd_prim_t* rec, bool via_parent) const
{
    if (via_parent && parent) return parent->get_primitive(rec, false);
    const vec3 *c0, *c1, *c2;
    if (!triangle(rec->feature, &c0, &c1, &c2)) {
        rec->parts = 0;
        return nullptr;
    }
    const cd_mesh_rec_t& mesh = meshes[rec->feature >> 20];
    const u32 tri = (rec->feature & 0xFFFFFu) / 3u;
    rec->kind = cd_prim_triangle;
    if (rec->parts & cd_part_corners) {
        rec->corners[0] = c0;
        rec->corners[1] = c1;
        rec->corners[2] = c2;
        rec->corner_count = 3;
    }
    if (rec->parts & cd_part_plane) (void)points_compute_equation(*c0, *c2, *c1, &rec->plane, 0.0f);
    // One matter for the whole mesh, or one per triangle.
    const bool one_matter = mesh.matters && mesh.matter_count == 1;
    const bool own_matter = mesh.matters && tri < mesh.matter_count;
    rec->set_matter(one_matter || own_matter, one_matter ? mesh.matters[0] : own_matter ? mesh.matters[tri] : 0);
    const bool own_user = mesh.users && tri < mesh.user_count;
    rec->set_user(own_user, own_user ? mesh.users[tri] : 0);
    if (rec->parts & cd_part_bounds) {
        rec->bounds.set_empty();
        rec->bounds.extend(*c0);
        rec->bounds.extend(*c1);
        rec->bounds.extend(*c2);
    }
    return rec;
}

void cd_geo_mesh_t::set_transform(const quat_t* q)
{
    if (!own_copy) {
        log_warning("WARNING: cd_geo_mesh_t collision data rotation not supported");
        return;
    }
    quat_t r = *q;
    r.normalize();
    mat4 turn;
    r.get_matrix(&turn);
    const bool still = r.is_zero();
    for (u32 m = 0; m < mesh_count; ++m) {
        cd_mesh_rec_t& rec = meshes[m];
        auto* out = const_cast<vec3*>(rec.corners);
        if (!out || out == rec.src_corners) continue;
        if (still) std::memcpy(out, rec.src_corners, sizeof(vec3) * rec.corner_count);
        else _mult_normal_matrix_fast(&turn, rec.src_corners, sizeof(vec3), out, sizeof(vec3), rec.corner_count);
    }
    if (!root) return;
    refit_node(root);
    // Leaves of every tree keep their margin, so grazing segments still enter them.
    cd_bvnode_t* pending[cd_walk_limit];
    int top = 0;
    pending[top++] = root;
    while (top > 0) {
        cd_bvnode_t* n = pending[--top];
        if (n->is_leaf()) {
            if (cd_as_leaf(n)->count) n->widen(cd_leaf_margin);
            continue;
        }
        if (top + 2 > cd_walk_limit) continue;
        pending[top++] = n->left;
        pending[top++] = n->right;
    }
    // Inner nodes take their children's widened bounds again.
    refit_inner(root);
    bbox = *root;
    bbox.left = bbox.right = nullptr;
    set_bsphere();
    make_walk();
}

void cd_geo_mesh_t::refit_inner(cd_bvnode_t* n)
{
    if (n->is_leaf()) return;
    refit_inner(n->left);
    refit_inner(n->right);
    n->set_empty();
    n->extend(*n->left);
    n->extend(*n->right);
}

i32 cd_geo_mesh_t::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32) const
{
    const vec3 *c0, *c1, *c2;
    if (!triangle(feature, &c0, &c1, &c2)) return cd_seg_miss;
    return seg_triangle_test(c0, c1, c2, start, delta, t) ? cd_seg_hit : cd_seg_miss;
}
