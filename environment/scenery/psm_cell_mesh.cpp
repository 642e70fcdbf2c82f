/*
 * Builds the collision mesh of one server cell from the collision parts of its instances' models,
 * placed in the world. load checks the key and passes the cell to generate, which sums the sizes
 * from the definitions, opens the build with begin, adds the parts and closes with finish. A
 * failed add or finish resets the mesh, so no half-built cell remains.
 */
#include "environment/scenery/psm_cell_mesh.h"

#include "environment/scenery/psm_server.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/psm_types.h"

psm_cell_mesh_t::psm_cell_mesh_t(const cd_geo_t* grid) : cell_mesh_t(grid, cell_mesh_max_vertices) {}

bool psm_cell_mesh_t::load(void* owner, u32 k)
{
    // Keys are cell indices plus one, which leaves 0 for no cell: key 5 generates cell 4.
    if (!owner || k == 0 || !generate(static_cast<const psm_server_t*>(owner), k - 1)) return false;
    key = k;
    return true;
}

bool psm_cell_mesh_t::generate(const psm_server_t* server, u32 cell_index)
{
    reset();
    if (!server->loaded || cell_index >= server->cell_count) return false;
    const psm_cell_t& cell = server->cells[cell_index];
    u32 vertices = 0;
    u32 index_sum = 0;
    u32 excess = 0;   // colliding instances without an answer-cache entry
    for (u32 k = 0; k < cell.count; ++k) {
        const psm_model_def_t& def = server->defs[*server->inst_look.at<i32>(cell.first[k].index)];
        vertices += def.col_vertices;
        index_sum += def.col_indices;
        if (k >= cell_mesh_instance_excess && def.col_count > 0) ++excess;
    }
    // Reported once a level: the cell stays usable, its excess instances collide coarsely.
    if (excess > 0 && !cell.excess_reported) {
        // Written through the server's array because cell is a const reference.
        server->cells[cell_index].excess_reported = 1;
        host->warning("<psm_cgrid_t> cell %u has %u colliding instances past 254; they collide by their collision "
                      "triangles only (a smaller grid_size keeps cells smaller)",
                      cell_index, excess);
    }
    // The module's shared builder, or one of our own where the module has none (a bare test).
    cd_bvtree_t* shared = game_get_static_bvtree();
    cd_bvtree_t own(256, 256);
    if (!begin(vertices, index_sum, shared ? shared : &own)) return false;
    for (u32 k = 0; k < cell.count; ++k) {
        const u32 instance = cell.first[k].index;
        const psm_model_def_t& def = server->defs[*server->inst_look.at<i32>(instance)];
        if (def.col_count == 0) continue;
        psm_t* psm = host->psm_get_info(def.model[0]);
        if (!psm) continue;
        axial_t xf;
        server->instance_transform(instance, &xf);
        for (u32 c = 0; c < def.col_count; ++c) {
            const u32 p = def.col_part[c];
            if (p >= psm->part_count) continue;
            // The update comes before the points are chosen below, so that a deformed part
            // collides in its present shape.
            if (psm->parts[p].flags & psm_part_deformed) (void)host->psm_update_gdata(psm, p);
            const psm_part_t& part = psm->parts[p];
            const vec3* points = part.current ? part.current : part.corners;
            // k travels with the triangles; psm_cgrid_t::precise takes it from a hit's feature to
            // find the instance again.
            if (!add_part(xf.m, points, part.vertex_count, part.indices, part.index_count, def.col_matter[c], k)) {
                reset();
                return false;
            }
        }
    }
    // A cell that yields no triangle counts as a failure too, and load then leaves key as it was.
    if (triangle_count == 0 || !finish()) {
        reset();
        return false;
    }
    return true;
}
