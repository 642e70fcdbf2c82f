#include "environment/scenery/cell_grid.h"

#include <cmath>

#include "environment/scenery/cell_mesh.h"
#include "environment/scenery/view_cells.h"
#include "module/base/game_world.h"

namespace {

constexpr float same_query_sq = 0.1f;       // origin and segment nearer than this repeat a query
constexpr float cached_miss = -3.37e38f;    // answer-cache value of a tested miss
constexpr float cached_miss_below = -2.0f;  // cache values below this are misses

bool overlaps(float c, float r, float lo, float hi)
{
    return c + r >= lo && c - r <= hi;
}

}  // namespace

cell_grid_t::cell_grid_t(void* owner) : grid_geo_t(owner) {}

bool cell_grid_t::insert_into(entity_proc_t* proc, c_item_t* server_item)
{
    owner_item = server_item;
    game_world_t* world = game_world_of(proc);
    return !world || !world->physics() || phys_geom_insert(world->physics(), this);
}

void cell_grid_t::remove_from(entity_proc_t* proc)
{
    if (game_world_t* world = game_world_of(proc); world && world->physics()) (void)phys_geom_remove(world->physics(), this);
    (void)release(1);
}

void cell_grid_t::fill_cell(const cd_bvnode_t* region, grid_cell_t* cell)
{
    cell_grid_layout_t g;
    if (!cell_layout(&g) || g.size <= 0 || g.cells_x == 0 || g.cells_z == 0) return;
    if (region->max[0] < g.min.x || region->min[0] > g.max.x || region->max[2] < g.min.z || region->min[2] > g.max.z) return;
    const u32 x0 = grid_clamped_index(region->min[0], g.min.x, g.size, g.cells_x);
    const u32 x1 = grid_clamped_index(region->max[0], g.min.x, g.size, g.cells_x);
    const u32 z0 = grid_clamped_index(region->min[2], g.min.z, g.size, g.cells_z);
    const u32 z1 = grid_clamped_index(region->max[2], g.min.z, g.size, g.cells_z);
    for (u32 z = z0; z <= z1; ++z)
        for (u32 x = x0; x <= x1; ++x) {
            const u32 index = z * g.cells_x + x;
            vec3 p;
            float r = 0.0f;
            if (!cell_sphere(index, &p, &r)) continue;
            if (!overlaps(p.x, r, region->min[0], region->max[0]) || !overlaps(p.y, r, region->min[1], region->max[1]) ||
                !overlaps(p.z, r, region->min[2], region->max[2]) ||
                !overlaps((p.x + p.z) * 0.5f, r, region->min[3], region->max[3]) ||
                !overlaps((p.x - p.z) * 0.5f, r, region->min[4], region->max[4]))
                continue;
            cd_cell_list_t* mesh = add_grid(index + 1);
            if (!mesh || mesh->triangle_count == 0) continue;
            if (!cell_add(cell, mesh)) return;
        }
}

void cell_grid_t::reset_answers() const
{
    for (u32 i = 0; i < grid_count; ++i)
        if (pool[i]) pool[i]->reset_slots();
}

i32 cell_grid_t::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const
{
    const u32 slot = feature >> 24;
    if (slot >= grid_count || !pool[slot] || pool[slot]->key == 0) return cd_seg_miss;
    auto* mesh = pool[slot];
    const u32 field = cell_mesh_t::instance_field(feature);
    // An instance past the answer cache has no cache entry and no unique field: its coarse
    // triangle is the answer.
    if (field >= cell_mesh_instance_excess) return grid_geo_t::collide_segment(start, delta, feature, t, spare);
    const bool same = (*start - last_origin).length_sq() < same_query_sq && (*delta - last_delta).length_sq() < same_query_sq;
    if (same && mesh->slot_height[field] != -1.0f) {
        if (mesh->slot_height[field] >= 0.0f) {
            // The instance's model was struck once, through the coarse triangle that asked for
            // it: its other triangles on the same segment report no second hit at the same
            // fraction, so the trace's nearest hit names the triangle that carries the model's face.
            if (mesh->slot_feature[field] != feature) return cd_seg_miss;
            *t = mesh->slot_height[field];
            return cd_seg_hit;
        }
        if (mesh->slot_height[field] < cached_miss_below) return cd_seg_miss;
    }
    float coarse = 0.0f;
    if (grid_geo_t::collide_segment(start, delta, feature, &coarse, spare) == cd_seg_miss) return cd_seg_miss;
    auto* self = const_cast<cell_grid_t*>(this);
    if (!same) {
        reset_answers();
        self->last_origin = *start;
        self->last_delta = *delta;
    }
    vec3 normal(0.0f, 1.0f, 0.0f);
    float fraction = 0.0f;
    if (!precise(start, delta, feature, &fraction, &normal)) {
        mesh->slot_height[field] = cached_miss;
        return cd_seg_miss;
    }
    mesh->slot_height[field] = fraction;
    mesh->slot_normal[field] = normal;
    mesh->slot_feature[field] = feature;
    *t = fraction;
    return cd_seg_hit;
}

cd_prim_t* cell_grid_t::get_primitive(cd_prim_t* rec, bool via_parent) const
{
    const bool plane = (rec->parts & cd_part_plane) != 0;
    cd_prim_t* got = grid_geo_t::get_primitive(rec, via_parent);
    if (!got || !plane || !(rec->parts & cd_part_plane) || (via_parent && parent)) return got;
    const u32 slot = rec->feature >> 24;
    const u32 field = cell_mesh_t::instance_field(rec->feature);
    if (slot >= grid_count || !pool[slot] || field >= cell_mesh_instance_excess) return got;
    const cd_cell_list_t* mesh = pool[slot];
    // Only the coarse triangle whose precise test struck the model takes the model's face; the
    // instance's other triangles (its sides and bottom) keep their own planes.
    if (!(mesh->slot_height[field] >= 0.0f) || mesh->slot_feature[field] != rec->feature) return got;
    // The plane goes through the point struck on the model, where the cached trace met it.
    const vec3 at = last_origin + last_delta * mesh->slot_height[field];
    construct_equation(at, mesh->slot_normal[field], &rec->plane);
    return got;
}

vec3 cell_grid_t::world_normal(const axial_t& model, const vec3& local, const vec3& delta)
{
    // Two directions along the face, carried into the world, span the world face; their cross
    // product is its normal whatever the stretch.
    const vec3 helper = std::fabs(local.x) < 0.9f ? vec3(1.0f, 0.0f, 0.0f) : vec3(0.0f, 1.0f, 0.0f);
    const vec3 u = local.cross(helper);
    const vec3 v = local.cross(u);
    vec3 n = model.transform_normal(u).cross(model.transform_normal(v));
    if (n.dot(delta) > 0.0f) n = n * -1.0f;
    return n.normalize() > 0.0f ? n : vec3(0.0f, 1.0f, 0.0f);
}
