/*
 * Turns one plant cell into collision triangles in two passes: the first sums the vertices and
 * indices its plants call for, so that begin can reserve room, the second adds each plant's
 * collision parts in world space. A failure while adding or finishing resets the mesh, so no
 * half-built one remains.
 */
#include "environment/vegetation/plant_cell_mesh.h"

#include "environment/vegetation/plant_server.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/psm_types.h"

plant_cell_mesh_t::plant_cell_mesh_t(const cd_geo_t* grid) : cell_mesh_t(grid, cell_mesh_max_vertices)
{
    apostrophe = true;
}

bool plant_cell_mesh_t::load(void* owner, u32 k)
{
    if (!owner || k == 0 || !generate(static_cast<const plant_server_t*>(owner), k - 1)) return false;
    // Stored only after success; a failed generation returns before this.
    key = k;
    return true;
}

bool plant_cell_mesh_t::generate(const plant_server_t* server, u32 cell_index)
{
    reset();
    if (!server->loaded || cell_index >= server->cell_count) return false;
    const plant_cell_t& cell = server->cells[cell_index];
    u32 vertices = 0;
    u32 index_sum = 0;
    for (u32 k = 0; k < cell.count; ++k) {
        const plant_def_t& def = server->defs[cell.first[k].def];
        vertices += def.col_vertices;
        index_sum += def.col_indices;
    }
    // The module's shared builder, or one of our own where the module has none (a bare test).
    cd_bvtree_t* shared = game_get_static_bvtree();
    // Lives to the end of the function because begin is handed its address and finish runs later.
    cd_bvtree_t own(256, 256);
    if (!begin(vertices, index_sum, shared ? shared : &own)) return false;
    for (u32 k = 0; k < cell.count; ++k) {
        const plant_inst_t& inst = cell.first[k];
        const plant_def_t& def = server->defs[inst.def];
        if (def.col_count == 0 || !def.model[plant_slot_lod0]) continue;
        psm_t* psm = host->psm_get_info(def.model[plant_slot_lod0]);
        if (!psm) continue;
        // A cached transform serves only when it was built for the model: a billboard's faces
        // the camera.
        axial_t xf;
        if (inst.xform && inst.xform_model) xf.m = *inst.xform;
        else plant_server_t::instance_transform(inst, &xf);
        for (u32 c = 0; c < def.col_count; ++c) {
            const u32 p = def.col_parts[c].part;
            if (p >= psm->part_count) continue;
            // A deformed part is updated before its current points are read below.
            if (psm->parts[p].flags & psm_part_deformed) (void)host->psm_update_gdata(psm, p);
            const psm_part_t& part = psm->parts[p];
            const vec3* points = part.current ? part.current : part.corners;
            // The last argument, k, is the plant's place in its cell; plant_cgrid_t::precise reads
            // it back from a hit's feature to find the plant.
            if (!add_part(xf.m, points, part.vertex_count, part.indices, part.index_count, def.col_parts[c].matter, k)) {
                reset();
                return false;
            }
        }
    }
    // A cell whose plants gave no triangles counts as a failure too.
    if (triangle_count == 0 || !finish()) {
        reset();
        return false;
    }
    return true;
}
