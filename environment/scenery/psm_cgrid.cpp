/*
 * Connects the general cell grid to the static model server, supplying the layout, the cell
 * spheres and the meshes to fill. A hit on a coarse mesh carries a feature number, which precise
 * follows through the pool mesh, cell and instance to a model, whose visible parts it then traces
 * in model space.
 */
#include "environment/scenery/psm_cgrid.h"

#include <cmath>

#include "environment/scenery/psm_cell_mesh.h"
#include "environment/scenery/psm_server.h"
#include "module/base/host_table.h"
#include "tolv/psm_collide.h"
#include "tolv/psm_types.h"

psm_cgrid_t::psm_cgrid_t(psm_server_t* owner) : cell_grid_t(owner), server(owner)
{
    set_name("psm_cgrid_t");
}

cd_cell_list_t* psm_cgrid_t::make_grid()
{
    return new psm_cell_mesh_t(this);
}

bool psm_cgrid_t::cell_layout(cell_grid_layout_t* out) const
{
    return cell_grid_layout_of(*server, out);
}

bool psm_cgrid_t::cell_sphere(u32 index, vec3* centre, f32* radius) const
{
    if (index >= server->cell_count || server->cells[index].count == 0) return false;
    *centre = server->cells[index].sphere.centre;
    *radius = server->cells[index].sphere.radius;
    return true;
}

bool psm_cgrid_t::precise(const vec3* start, const vec3* delta, u32 feature, float* t, vec3* normal) const
{
    // The top 8 bits of the feature pick the pool mesh: 0x02000005 reads pool[2].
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
    // Negative means no part struck yet, which no squared distance can be.
    float best_sq = -1.0f;
    vec3 best_normal;
    for (u32 p = 0; p < psm->part_count; ++p) {
        if (!psm->part_visible || !psm->part_visible[p]) continue;
        vec3 hit[2];   // the point, the struck face's normal
        if (!host->_psm_part_collide(def.model[0], &local_start, &local_end, p, hit, psm_collide_normal)) continue;
        // Distances are compared in the world, because a scale in the transform would distort
        // lengths measured in model space.
        const float d_sq = (xf.transform_point(hit[0]) - *start).length_sq();
        if (best_sq < 0.0f || d_sq < best_sq) {
            best_sq = d_sq;
            best_normal = hit[1];
        }
    }
    if (best_sq < 0.0f) return false;
    // t is a fraction of delta: a hit 3 units along a delta of length 12 gives 0.25. A zero delta
    // gives 0 instead of a division by zero.
    const float length = delta->length();
    *t = length > 0.0f ? std::sqrt(best_sq) / length : 0.0f;
    *normal = world_normal(xf, best_normal, *delta);
    return true;
}
