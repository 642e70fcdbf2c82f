/*
 * Gives the generic cell grid its layout, cell spheres and meshes from the plant server's cells. A
 * hit on a cell mesh is refined by decoding its feature word into mesh, cell and plant, then
 * tracing the segment against that plant's model.
 */
#include "environment/vegetation/plant_cgrid.h"

#include <cmath>

#include "environment/vegetation/plant_cell_mesh.h"
#include "environment/vegetation/plant_server.h"
#include "module/base/host_table.h"
#include "tolv/psm_collide.h"
#include "tolv/psm_types.h"

plant_cgrid_t::plant_cgrid_t(plant_server_t* owner) : cell_grid_t(owner), server(owner)
{
    set_name("plant_cgrid_t");
}

cd_cell_list_t* plant_cgrid_t::make_grid()
{
    return new plant_cell_mesh_t(this);
}

bool plant_cgrid_t::cell_layout(cell_grid_layout_t* out) const
{
    return cell_grid_layout_of(*server, out);
}

bool plant_cgrid_t::cell_sphere(u32 index, vec3* centre, f32* radius) const
{
    // An empty cell has no sphere, and the outputs stay untouched.
    if (index >= server->cell_count || server->cells[index].count == 0) return false;
    *centre = server->cells[index].centre;
    *radius = server->cells[index].radius;
    return true;
}

bool plant_cgrid_t::precise(const vec3* start, const vec3* delta, u32 feature, float* t, vec3* normal) const
{
    // The top byte of the feature picks the mesh: 0x03000005 gives pool[3]. The mesh's key less 1
    // is the cell.
    const auto* mesh = pool[feature >> 24];
    const u32 cell_index = mesh->key - 1;
    if (cell_index >= server->cell_count) return false;
    const plant_cell_t& cell = server->cells[cell_index];
    const u32 k = cell_mesh_t::instance_field(feature);
    if (k >= cell.count) return false;
    const plant_inst_t& inst = cell.first[k];
    c_item_t* model = server->defs[inst.def].model[plant_slot_lod0];
    psm_t* psm = model ? host->psm_get_info(model) : nullptr;
    if (!psm) return false;
    axial_t xf;
    plant_server_t::instance_transform(inst, &xf);
    const vec3 local_start = xf.inverse_point(*start);
    const vec3 local_end = xf.inverse_point(*start + *delta);
    // Negative means no hit yet; a squared distance cannot be.
    float best_sq = -1.0f;
    vec3 best_normal;
    for (u32 p = 0; p < psm->part_count; ++p) {
        if (!psm->part_visible || !psm->part_visible[p]) continue;
        vec3 hit[2];   // the point, the struck face's normal
        if (!host->_psm_part_collide(model, &local_start, &local_end, p, hit, psm_collide_normal)) continue;
        // Compared in world space, since a plant's scale would distort distances in model space.
        const float d_sq = (xf.transform_point(hit[0]) - *start).length_sq();
        if (best_sq < 0.0f || d_sq < best_sq) {
            best_sq = d_sq;
            best_normal = hit[1];
        }
    }
    if (best_sq < 0.0f) return false;
    // The answer is a fraction of delta: a hit 25 units along a delta of 100 gives 0.25. A delta
    // of no length gives 0.
    const float length = delta->length();
    *t = length > 0.0f ? std::sqrt(best_sq) / length : 0.0f;
    *normal = world_normal(xf, best_normal, *delta);
    return true;
}
