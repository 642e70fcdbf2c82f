#include "environment/scenery/psm_cgrid.h"

#include <cmath>

#include "environment/scenery/psm_cell_mesh.h"
#include "environment/scenery/psm_server.h"
#include "module/base/host_table.h"
#include "tolv/psm_types.h"

namespace {

constexpr float same_query_sq = 0.1f;       // origin and segment nearer than this repeat a query
constexpr float cached_miss = -3.37e38f;    // answer-cache value of a tested miss
constexpr float cached_miss_below = -2.0f;  // cache values below this are misses

// The cell index range a span covers on one axis, clamped to the grid.
void cell_span(float lo, float hi, float origin, i32 size, u32 cells, u32* first, u32* last)
{
    const auto index = [&](float v) {
        const float at = (v - origin) / static_cast<float>(size);
        if (!(at > 0.0f)) return 0u;
        const u32 i = static_cast<u32>(at);
        return i < cells ? i : cells - 1;
    };
    *first = index(lo);
    *last = index(hi);
}

bool overlaps(float c, float r, float lo, float hi)
{
    return c + r >= lo && c - r <= hi;
}

}  // namespace

psm_cgrid_t::psm_cgrid_t(psm_server_t* owner) : grid_geo_t(owner), server(owner)
{
    set_name("psm_cgrid_t");
}

cd_cell_list_t* psm_cgrid_t::make_grid()
{
    return new psm_cell_mesh_t(this);
}

void psm_cgrid_t::fill_cell(const cd_bvnode_t* region, grid_cell_t* cell)
{
    if (!server->loaded || server->cell_count == 0) return;
    const vec3& lo = server->bounds_min;
    const vec3& hi = server->bounds_max;
    if (region->max[0] < lo.x || region->min[0] > hi.x || region->max[2] < lo.z || region->min[2] > hi.z) return;
    u32 x0, x1, z0, z1;
    cell_span(region->min[0], region->max[0], lo.x, server->grid_size, server->cells_x, &x0, &x1);
    cell_span(region->min[2], region->max[2], lo.z, server->grid_size, server->cells_z, &z0, &z1);
    for (u32 z = z0; z <= z1; ++z)
        for (u32 x = x0; x <= x1; ++x) {
            const u32 index = z * server->cells_x + x;
            const psm_cell_t& c = server->cells[index];
            if (c.count == 0) continue;
            const vec3& p = c.sphere.centre;
            const float r = c.sphere.radius;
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

void psm_cgrid_t::reset_answers() const
{
    for (u32 i = 0; i < grid_count; ++i)
        if (pool[i]) pool[i]->reset_slots();
}

i32 psm_cgrid_t::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const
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
            *t = mesh->slot_height[field];
            return cd_seg_hit;
        }
        if (mesh->slot_height[field] < cached_miss_below) return cd_seg_miss;
    }
    float coarse = 0.0f;
    if (grid_geo_t::collide_segment(start, delta, feature, &coarse, spare) == cd_seg_miss) return cd_seg_miss;
    auto* self = const_cast<psm_cgrid_t*>(this);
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
    *t = fraction;
    return cd_seg_hit;
}

bool psm_cgrid_t::precise(const vec3* start, const vec3* delta, u32 feature, float* t, vec3* normal) const
{
    const auto* mesh = static_cast<const psm_cell_mesh_t*>(pool[feature >> 24]);
    const u32 cell_index = mesh->key - 1;
    if (cell_index >= server->cell_count) return false;
    const psm_cell_t& cell = server->cells[cell_index];
    const u32 k = cell_mesh_t::instance_field(feature);
    if (k >= cell.count) return false;
    const u32 instance = cell.first[k].index;
    const psm_model_def_t& def = server->defs[*server->inst_look.at<i32>(instance)];
    psm_t* psm = def.model[0] ? host->psm_get_info(def.model[0]) : nullptr;
    if (!psm) return false;
    axial_t xf;
    server->instance_transform(instance, &xf);
    const vec3 end = *start + *delta;
    const vec3 local_start = xf.inverse_point(*start);
    const vec3 local_end = xf.inverse_point(end);
    float best_sq = -1.0f;
    vec3 best;
    for (u32 p = 0; p < psm->part_count; ++p) {
        if (!psm->part_visible || !psm->part_visible[p]) continue;
        vec3 hit;
        if (!host->_psm_part_collide(def.model[0], &local_start, &local_end, p, &hit, 0)) continue;
        const vec3 world = xf.transform_point(hit);
        const float d_sq = (world - *start).length_sq();
        if (best_sq < 0.0f || d_sq < best_sq) {
            best_sq = d_sq;
            best = world;
        }
    }
    if (best_sq < 0.0f) return false;
    const float length = delta->length();
    *t = length > 0.0f ? std::sqrt(best_sq) / length : 0.0f;
    // The struck face's normal: the coarse triangle's, which the collision part shares.
    cd_prim_t rec;
    rec.feature = feature;
    rec.parts = cd_part_plane;
    if (get_primitive(&rec, false) && (rec.parts & cd_part_plane)) *normal = vec3(rec.plane.x, rec.plane.y, rec.plane.z);
    return true;
}
