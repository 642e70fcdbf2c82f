/*
 * Serves collision triangles from grid objects loaded by key into a pool, and groups them in cells
 * that cache the tree of a region. get_tree_in_box() answers from a cell that holds the asked box,
 * or has build_cell() fill a new, slightly wider one and build a tree over its grids' roots. A
 * cell's use count follows the trees handed out and is lowered by release_tree(); a grid's use
 * count follows the cell list entries that name it. Cells without users stay cached until
 * purge_cells() drops them, and a grid is reset when its last entry goes.
 */
#include "world/collision/grid_geo.h"

#include <cstring>

#include "module/base/host_table.h"
#include "world/collision/cd_bvtree.h"
#include "world/collision/cd_overlap.h"
#include "world/collision/cd_slab4.h"

namespace {

constexpr u32 roots_step = 16;   // root table entries added per growth

void* mem_alloc(size_t bytes)
{
    return host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
}

void mem_free(void* block)
{
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

double time_now()
{
    return host->tmr_read ? host->tmr_read() : 0.0;
}

// A cell leaf is the grid object's own root, taken from the root table.
cd_bvnode_t* grid_cell_leaf(const cd_bvbuild_node_t* leaf, void* owner, cd_bvtree_t* tree)
{
    const auto* geom = static_cast<const grid_geo_t*>(owner);
    // The item's id is its index in the root table. That table is shared by all cells and refilled
    // by each build, so the index has meaning only during the build.
    if (leaf->count != 1) return nullptr;
    return geom->roots[tree->leaf_items(leaf)[0].id];
}

u32 grid_cell_leaf_size(const cd_bvbuild_node_t* leaf, void*)
{
    return leaf->count ? static_cast<u32>(sizeof(cd_bvnode_t)) : 0u;
}

// Region of the box [a, b]: the box on x, y, z and its diagonal extents.
cd_bvnode_t region_of(const vec3& a, const vec3& b)
{
    cd_bvnode_t r;
    r.set_empty();
    r.extend_box(vec3::min(a, b), vec3::max(a, b));
    return r;
}

bool holds(const cd_bvnode_t& outer, const cd_bvnode_t& inner)
{
    for (int i = 0; i < 5; ++i)
        if (inner.min[i] < outer.min[i] || inner.max[i] > outer.max[i]) return false;
    return true;
}

}  // namespace

grid_geo_t::grid_geo_t(void* own) : owner(own)
{
    bbox.set_empty();
    bbox.min[0] = 1.0f;
    bbox.max[0] = -1.0f;
}

grid_geo_t::~grid_geo_t()
{
    while (cells) remove_cell(cells);
    // The cells go first because remove_cell() still reads and resets the grids of this pool.
    for (u32 i = 0; i < grid_count; ++i) {
        if (!pool[i]) continue;
        pool[i]->reset();
        delete pool[i];
    }
    mem_free(pool);
    mem_free(roots);
}

cd_bvnode_t* grid_geo_t::get_tree(void** ctx) const
{
    // No tree of the whole geom is offered, so begin_all() without a given root finds nothing
    // here.
    if (ctx) *ctx = nullptr;
    return nullptr;
}

cd_bvnode_t* grid_geo_t::get_tree_in_box(void** ctx, const vec3* a, const vec3* b) const
{
    *ctx = nullptr;
    // A box with a coordinate that is not a finite number holds no grid object.
    if (!cd_finite(*a) || !cd_finite(*b)) return nullptr;
    // The cell cache is the geom's private memory of earlier regions, not part of its shape.
    auto* self = const_cast<grid_geo_t*>(this);
    const cd_bvnode_t region = region_of(*a, *b);
    for (grid_cell_t* c = self->cells; c; c = c->next) {
        // The list runs from the newest cell to the oldest. The cell must hold the whole region,
        // since its tree knows nothing of grids outside its bounds.
        if (!holds(c->bounds, region)) continue;
        if (c->grid_count == 0) {
            // A region known to hold nothing: answered without building it again each query.
            c->last_use = time_now();
            return nullptr;
        }
        if (!c->root) continue;
        c->last_use = time_now();
        ++c->use_count;
        *ctx = c;
        return c->root;
    }
    grid_cell_t* c = self->build_cell(&region);
    if (!c) return nullptr;
    *ctx = c;
    return c->root;
}

void grid_geo_t::release_tree(void** ctx) const
{
    auto* c = static_cast<grid_cell_t*>(*ctx);
    if (c && c->use_count > 0) --c->use_count;
    *ctx = nullptr;
}

grid_cell_t* grid_geo_t::build_cell(const cd_bvnode_t* region)
{
    // This is raw host memory filled by placement new, so remove_cell() pairs it with an explicit
    // destructor call and mem_free().
    auto* c = static_cast<grid_cell_t*>(mem_alloc(sizeof(grid_cell_t)));
    if (!c) {
        log_error("cannot allocate a grid cell");
        return nullptr;
    }
    new (c) grid_cell_t();
    c->bounds = *region;
    c->bounds.widen(grid_cell_margin);
    // One use for the query that asked. It also keeps the unfinished cell alive should add_grid()
    // call purge_cells(true) during the fill.
    c->use_count = 1;
    c->next = cells;
    cells = c;
    // Failures show as a change in these counters across the fill. A refused allocation discards
    // the cell in any case, a failed load only when no grid was listed.
    const u32 failed_before = failed_loads;
    const u32 refused_before = failed_allocs;
    fill_cell(&c->bounds, c);
    if (failed_allocs != refused_before) {
        // Memory refused part of the region: it is built again, whole, at the next query.
        remove_cell(c);
        return nullptr;
    }
    if (c->grid_count == 0) {
        // A region that failed to load is tried again at the next query.
        if (failed_loads != failed_before) {
            remove_cell(c);
            return nullptr;
        }
        // One that holds nothing is kept, empty, so that the next query there allocates nothing.
        c->use_count = 0;
        c->last_use = time_now();
        // The caller gets null and an empty context, so no release will follow; that is why the
        // use count was put back to 0.
        return nullptr;
    }
    // One tree item per grid object that has a root; the leaves are the objects' own roots.
    u32 n = 0;
    for (u32 i = 0; i < c->grid_count; ++i) {
        cd_bvnode_t* r = c->grids[i]->root;
        if (!r) continue;
        // The table is full when n equals the capacity, so the copy moves only entries written
        // above: with 16 roots stored, the next one grows it to 32.
        if (n == roots_capacity) {
            auto* grown = static_cast<cd_bvnode_t**>(mem_alloc(sizeof(cd_bvnode_t*) * (roots_capacity + roots_step)));
            if (!grown) {
                log_error("cannot allocate the root table of a cell (%u roots)", roots_capacity + roots_step);
                remove_cell(c);
                return nullptr;
            }
            if (roots) std::memcpy(grown, roots, sizeof(cd_bvnode_t*) * roots_capacity);
            mem_free(roots);
            roots = grown;
            roots_capacity += roots_step;
        }
        roots[n++] = r;
    }
    cd_bvtree_t builder(512, 128);
    builder.set_build(this, 0.0f, 1, grid_cell_leaf, grid_cell_leaf_size, nullptr);
    for (u32 i = 0; i < n; ++i) {
        cd_bvitem_t* it = builder.add_leaf();
        if (!it) {
            log_error("cannot allocate the tree items of a cell (%u grids)", n);
            remove_cell(c);
            return nullptr;
        }
        it->id = i;
        it->min = vec3(roots[i]->min[0], roots[i]->min[1], roots[i]->min[2]);
        it->max = vec3(roots[i]->max[0], roots[i]->max[1], roots[i]->max[2]);
        it->centre = (it->min + it->max) * 0.5f;
    }
    c->root = builder.build(&c->tree_size, &c->tree_block);
    if (!c->root && n > 0) {
        log_error("cannot allocate the tree of a cell (%u grids)", n);
        remove_cell(c);
        return nullptr;
    }
    c->last_use = time_now();
    bytes_held += c->tree_size;
    return c;
}

bool grid_geo_t::cell_add(grid_cell_t* cell, cd_cell_list_t* grid)
{
    if (!cell || !grid) return false;
    if (cell->grid_count == cell->grid_capacity) {
        const u32 cap = cell->grid_capacity + grid_pool_step;
        auto* grown = static_cast<cd_cell_list_t**>(mem_alloc(sizeof(cd_cell_list_t*) * cap));
        if (!grown) {
            log_error("cannot allocate the grid list of a cell (%u grids)", cap);
            ++failed_allocs;
            return false;
        }
        if (cell->grids) std::memcpy(grown, cell->grids, sizeof(cd_cell_list_t*) * cell->grid_count);
        mem_free(cell->grids);
        cell->grids = grown;
        cell->grid_capacity = cap;
    }
    cell->grids[cell->grid_count++] = grid;
    // Each list entry is one use, and remove_cell() takes back one per entry. The bytes are added
    // on the first use alone, so a grid shared by three cells counts its size once.
    if (grid->use_count++ == 0) {
        bytes_held += grid->bytes_used;
        ++grids_in_use;
    }
    return true;
}

void grid_geo_t::remove_cell(grid_cell_t* cell)
{
    for (grid_cell_t** link = &cells; *link; link = &(*link)->next)
        if (*link == cell) {
            *link = cell->next;
            break;
        }
    for (u32 i = 0; i < cell->grid_count; ++i) {
        cd_cell_list_t* g = cell->grids[i];
        // A grid listed once by each of two cells goes from 2 to 1 here and is kept; removing the
        // second cell takes it to 0 and resets it.
        if (g->use_count == 0 || --g->use_count > 0) continue;
        // Done before reset(), while bytes_used still describes the grid, and clamped at 0: with
        // 60 held and 100 to subtract, 60 come off.
        bytes_held -= g->bytes_used < bytes_held ? g->bytes_used : bytes_held;
        g->reset();
        if (grids_in_use) --grids_in_use;
    }
    bytes_held -= cell->tree_size < bytes_held ? cell->tree_size : bytes_held;
    mem_free(cell->tree_block);
    mem_free(cell->grids);
    cell->~grid_cell_t();
    mem_free(cell);
}

void grid_geo_t::purge_cells(bool all)
{
    const double now = time_now();
    grid_cell_t* c = cells;
    while (c) {
        grid_cell_t* next = c->next;
        // The all flag waives the idle time but not the use count, so a cell whose tree is still
        // handed out survives.
        if (c->use_count == 0 && (all || now - c->last_use > grid_cell_idle)) remove_cell(c);
        c = next;
    }
}

cd_cell_list_t* grid_geo_t::add_grid(u32 key)
{
    if (key == 0) return nullptr;   // 0 marks a free object
    cd_cell_list_t* free_grid = nullptr;
    for (u32 i = 0; i < grid_count; ++i) {
        if (pool[i]->key == key) return pool[i];
        if (!free_grid && pool[i]->key == 0) free_grid = pool[i];
    }
    if (!free_grid) {
        // A pool that memory refuses to grow is reported as such, not as the grid limit; the
        // key is then served by a grid that the purge below frees, when there is one.
        bool refused = false;
        // A feature word carries the slot in its top eight bits, so the pool must stay below 256
        // objects.
        if (grid_count + grid_pool_step < 256) {
            auto* grown = static_cast<cd_cell_list_t**>(mem_alloc(sizeof(cd_cell_list_t*) * (grid_count + grid_pool_step)));
            if (grown) {
                // Only the pointers move; the grid objects keep their addresses, so the lists held
                // by cells stay valid.
                if (pool) std::memcpy(grown, pool, sizeof(cd_cell_list_t*) * grid_count);
                mem_free(pool);
                pool = grown;
                const u32 first = grid_count;
                for (u32 k = 0; k < grid_pool_step; ++k) {
                    cd_cell_list_t* g = make_grid();
                    if (!g) {
                        log_error("cannot allocate grid object %u of the pool", grid_count);
                        refused = true;
                        break;
                    }
                    g->slot = grid_count;
                    pool[grid_count++] = g;
                }
                if (grid_count > first) free_grid = pool[first];
            } else {
                log_error("cannot allocate the pool of %u grid objects", grid_count + grid_pool_step);
                refused = true;
            }
        }
        if (!free_grid) {
            // The last resort: dropping the unused cells may leave grids without uses. Grids
            // listed by a cell in use are not taken, since its tree is built on their roots.
            purge_cells(true);
            for (u32 i = 0; i < grid_count; ++i)
                if (pool[i]->use_count == 0) {
                    free_grid = pool[i];
                    break;
                }
        }
        if (!free_grid) {
            // This case raises both counters, so build_cell() discards the cell; reaching the grid
            // limit raises failed_loads alone.
            if (refused) ++failed_allocs;
            else log_error("maximum number of grids reached. Sparser grid subdivision needed!!");
            ++failed_loads;
            return nullptr;
        }
    }
    // An object can have no uses and still hold a key, so its old data is dropped before the load.
    if (free_grid->key != 0) free_grid->reset();
    if (!free_grid->load(owner, key)) {
        // A failed load leaves nothing behind, so the key is tried again next time.
        free_grid->reset();
        ++failed_loads;
        return nullptr;
    }
    return free_grid;
}

const cd_cell_list_t* grid_geo_t::grid_of(u32 feature) const
{
    // The top byte is the pool slot, the next byte the index used by mesh_geo_vertex(), the low 16
    // bits the triangle: 0x05010007 is slot 5, index 1, triangle 7.
    const u32 slot = feature >> 24;
    if (slot >= grid_count || !pool[slot] || pool[slot]->key == 0) return nullptr;
    return pool[slot];
}

cd_prim_t* grid_geo_t::get_primitive(cd_prim_t* rec, bool via_parent) const
{
    if (via_parent && parent) return parent->get_primitive(rec, false);
    const cd_cell_list_t* g = grid_of(rec->feature);
    const u32 tri = rec->feature & 0xFFFFu;
    if (!g || !g->corners || !g->indices || tri >= g->triangle_count) {
        // Clearing parts tells the caller that nothing was filled in, so a record must have its
        // parts set again before reuse.
        rec->parts = 0;
        return nullptr;
    }
    const vec3& c0 = g->corners[g->indices[tri * 3]];
    const vec3& c1 = g->corners[g->indices[tri * 3 + 1]];
    const vec3& c2 = g->corners[g->indices[tri * 3 + 2]];
    rec->kind = cd_prim_triangle;
    if (rec->parts & cd_part_corners) {
        // These point into the grid's own arrays, so they last only while the grid stays loaded.
        rec->corners[0] = &c0;
        rec->corners[1] = &c1;
        rec->corners[2] = &c2;
        rec->corner_count = 3;
    }
    // The points go in as c0, c2, c1, unlike the corner list; their order decides which way the
    // normal faces.
    if (rec->parts & cd_part_plane) (void)points_compute_equation(c0, c2, c1, &rec->plane, 0.0f);
    rec->set_matter(g->matters != nullptr, g->matters ? g->matters[tri] : 0);
    if (rec->parts & cd_part_user) rec->user = 0xFFFFFFFFu;   // no user words; the bit stays
    if (rec->parts & cd_part_bounds) {
        rec->bounds.set_empty();
        rec->bounds.extend(c0);
        rec->bounds.extend(c1);
        rec->bounds.extend(c2);
    }
    return rec;
}

void grid_geo_t::set_transform(const quat_t*)
{
    log_warning("WARNING: grid_geo_t collision data rotation not supported");
}

i32 grid_geo_t::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32) const
{
    cd_prim_t rec;
    rec.feature = feature;
    rec.parts = cd_part_corners;
    if (!get_primitive(&rec, true) || !(rec.parts & cd_part_corners)) return cd_seg_miss;
    // The answer is a plain hit or miss, not a stopping one, so a cursor goes on to the remaining
    // triangles.
    return seg_triangle_test(rec.corners[0], rec.corners[1], rec.corners[2], start, delta, t) ? cd_seg_hit
                                                                                             : cd_seg_miss;
}

const vec3* grid_geo_t::mesh_geo_vertex(u32 feature) const
{
    const cd_cell_list_t* g = grid_of(feature);
    // Bits 16 to 23 pick one of the grid's slot normals; the triangle bits play no part.
    const u32 s = (feature >> 16) & 0xFFu;
    if (!g || s >= cd_cell_slots) return nullptr;
    return &g->slot_normal[s];
}
