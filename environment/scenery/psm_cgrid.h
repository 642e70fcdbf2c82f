// The collision geom of the static model server: a cell grid whose cells are the server's cells
// and whose cell meshes are generated on demand from the collision parts of the instances' level-0
// models. A hit on a coarse triangle is refined against the model's visible parts.
#pragma once

#include "environment/scenery/cell_grid.h"

class psm_server_t;

class psm_cgrid_t : public cell_grid_t {
public:
    const psm_server_t* server;   // the owner; borrowed (it owns this geom)

    explicit psm_cgrid_t(psm_server_t* owner);

    cd_cell_list_t* make_grid() override;
    bool cell_layout(cell_grid_layout_t* out) const override;
    bool cell_sphere(u32 index, vec3* centre, f32* radius) const override;
    // The nearest hit on the visible parts of the instance's level-0 model.
    bool precise(const vec3* start, const vec3* delta, u32 feature, float* t, vec3* normal) const override;
};
