// The collision geom of the plant server: a cell grid whose cells are the server's cells and
// whose cell meshes are generated on demand from the collision parts of the plants' LOD-0
// models. A hit on a coarse triangle is refined against the model's visible parts.
#pragma once

#include "environment/scenery/cell_grid.h"

class plant_server_t;

class plant_cgrid_t : public cell_grid_t {
public:
    const plant_server_t* server;   // the owner; borrowed (it owns this geom)

    explicit plant_cgrid_t(plant_server_t* owner);

    cd_cell_list_t* make_grid() override;
    bool cell_layout(cell_grid_layout_t* out) const override;
    bool cell_sphere(u32 index, vec3* centre, f32* radius) const override;
    // The nearest hit on the visible parts of the plant's LOD-0 model.
    bool precise(const vec3* start, const vec3* delta, u32 feature, float* t, vec3* normal) const override;
};
