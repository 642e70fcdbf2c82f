/*
 * Packs the triangles of placed model parts into one pool of corners, indices and matters, and
 * builds a bounding tree whose leaves point back at them by feature id. A fill runs in a fixed
 * order: begin() sizes the pool and opens the borrowed tree builder, add_part() appends corners
 * and leaves, finish() turns the leaves into the tree. A non-null builder marks an open fill, so
 * add_part() and finish() refuse outside one. The mesh's slot goes into each leaf id, so it must
 * be final before the first part is added.
 */
#include "environment/scenery/cell_mesh.h"

#include <cstring>

#include "module/base/host_table.h"

namespace {

u64 pool_bytes_total = 0;   // every cell mesh's pool, for the memory report

// A triangle's leaf: its feature id and its bounds.
void add_leaf(cd_bvtree_t* builder, u32 id, const vec3& a, const vec3& b, const vec3& c, bool* ok)
{
    // ok is only ever cleared here, so the caller sets it to true beforehand.
    cd_bvitem_t* it = builder->add_leaf();
    if (!it) {
        *ok = false;
        return;
    }
    it->id = id;
    it->min = vec3::min(vec3::min(a, b), c);
    it->max = vec3::max(vec3::max(a, b), c);
    // The centroid, not the middle of the box: x values 0, 0 and 3 give 1, while the box's middle
    // is 1.5.
    it->centre = (a + b + c) * (1.0f / 3.0f);
}

}  // namespace

u64 cell_mesh_pool_bytes()
{
    return pool_bytes_total;
}

cell_mesh_t::cell_mesh_t(const cd_geo_t* grid, u32 max_vertices)
    : vertex_limit(max_vertices < cell_mesh_max_vertices ? max_vertices : cell_mesh_max_vertices), reporter(grid)
{
}

cell_mesh_t::~cell_mesh_t()
{
    if (pool) {
        // Takes back exactly what begin() added for this pool, which keeps the module's sum
        // balanced.
        pool_bytes_total -= pool_capacity;
        host->mem_sys_free(pool);
    }
}

bool cell_mesh_t::begin(u32 vertices, u32 index_total_in, cd_bvtree_t* tree_builder)
{
    reset();
    const u32 triangles = index_total_in / 3;
    if (triangles > cell_mesh_max_triangles) {
        reporter->log_error("too many triangles for col generator %d", static_cast<i32>(triangles));
        return false;
    }
    if (vertices > vertex_limit) {
        reporter->log_error("too many vertices for col generator %d", static_cast<i32>(vertices));
        return false;
    }
    if (vertices == 0) return false;
    // 12 bytes a vertex, 2 an index, 4 a triangle's matter; the matters start on a 4-byte
    // boundary, two bytes later when the index count is odd.
    const u32 matter_at = (12 * vertices + 2 * index_total_in + 3u) & ~3u;
    // With 5 vertices and 9 indices, 60 + 18 = 78 bytes put the matters at 80, and 3 triangles
    // bring the total to 92.
    const u32 needed = matter_at + 4 * triangles;
    if (needed > pool_capacity) {
        void* grown = host->mem_sys_alloc(needed);
        if (!grown) {
            if (apostrophe) reporter->log_error("couldn't reallocate pool for size %d", static_cast<i32>(needed));
            else reporter->log_error("couldn,t reallocate pool for size %d", static_cast<i32>(needed));
            return false;
        }
        // Nothing is copied over, because reset() has already emptied the mesh; a failed
        // allocation above leaves the old pool in place for a later fill.
        if (pool) host->mem_sys_free(pool);
        pool_bytes_total += needed - pool_capacity;
        pool = static_cast<u8*>(grown);
        pool_capacity = needed;
    }
    builder = tree_builder;
    builder->set_build(this, cell_mesh_tree_min_size, cell_mesh_tree_leaf_limit, nullptr, nullptr, nullptr);
    if (!builder->reserve(triangles)) {
        if (reporter) reporter->log_error("cannot allocate the tree items of %d triangles", static_cast<i32>(triangles));
        // Closes the fill again, so that later add_part() and finish() calls fail.
        builder = nullptr;
        return false;
    }
    vertex_total = vertices;
    index_total = index_total_in;
    corners = reinterpret_cast<vec3*>(pool);
    indices = reinterpret_cast<u16*>(pool + 12 * vertices);
    matters = reinterpret_cast<u32*>(pool + matter_at);
    // Counts the whole pool, which after an earlier, larger fill can exceed what this one needs.
    bytes_used = pool_capacity;
    return true;
}

bool cell_mesh_t::add_part(const mat4& m, const vec3* points, u32 point_count, const u16* part_indices, u32 count,
                           u32 matter, u32 instance)
{
    // Drops an incomplete last triangle: 7 indices become 6.
    count -= count % 3;
    if (!builder || vertex_count + point_count > vertex_total || index_count + count > index_total) return false;
    auto* v = reinterpret_cast<vec3*>(pool) + vertex_count;
    _mult_point_matrix_fast(&m, points, sizeof(vec3), v, sizeof(vec3), point_count);
    auto* idx = const_cast<u16*>(indices) + index_count;
    // With 100 vertices already written, part index 2 becomes 102. The sum fits 16 bits as long as
    // part indices stay below point_count, since a cell holds at most 65536 vertices.
    for (u32 i = 0; i < count; ++i) idx[i] = static_cast<u16>(part_indices[i] + vertex_count);
    const u32 field = instance < cell_mesh_instance_excess ? instance : cell_mesh_instance_excess;
    auto* matter_out = const_cast<u32*>(matters);
    bool ok = true;
    for (u32 t = index_count / 3; t < (index_count + count) / 3 && ok; ++t) {
        matter_out[t] = matter;
        // Slot 2, instance 5, triangle 7 give 0x02050007; t counts through the whole cell, not
        // from the part's start.
        const u32 id = (slot << 24) | (field << 16) | t;
        add_leaf(builder, id, corners[indices[t * 3]], corners[indices[t * 3 + 1]], corners[indices[t * 3 + 2]], &ok);
    }
    vertex_count += point_count;
    index_count += count;
    triangle_count = index_count / 3;
    if (!ok && reporter) reporter->log_error("cannot allocate the tree items of cell %u", key);
    return ok;
}

bool cell_mesh_t::finish()
{
    if (!builder) return false;
    root = builder->build(&tree_size, &tree_block);
    // Cleared whether or not the build succeeded, so a second finish() returns false until begin()
    // runs again.
    builder = nullptr;
    if (!root && reporter) reporter->log_error("cannot allocate the tree of %u triangles", triangle_count);
    return root != nullptr;
}

void cell_mesh_t::reset()
{
    // The pool and its capacity outlive a reset, so a refill that fits allocates no new pool.
    cd_cell_list_t::reset();
    vertex_count = 0;
    index_count = 0;
    vertex_total = 0;
    index_total = 0;
    triangle_count = 0;
    corners = nullptr;
    indices = nullptr;
    matters = nullptr;
    builder = nullptr;
    bytes_used = 0;
}
