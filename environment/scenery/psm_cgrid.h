// The collision geom of the static model server: a grid geom whose cells are the server's cells
// and whose cell meshes are generated on demand from the collision parts of the instances' level-0
// models. A hit on a coarse triangle is refined against the model's visible parts, with one
// cached answer per instance of the cell for a repeated query along the same segment.
#pragma once

#include "world/world.h"

class psm_server_t;

class psm_cgrid_t : public grid_geo_t {
public:
    vec3 last_origin{3.37e38f, 3.37e38f, 3.37e38f};   // origin of the last precise query
    vec3 last_delta;                                    // its segment vector
    const psm_server_t* server;                         // the owner; borrowed (it owns this geom)

    explicit psm_cgrid_t(psm_server_t* owner);

    // The precise test of a coarse triangle's instance: the nearest hit on the visible parts of
    // the instance's level-0 model, answered from the cache for the same origin and direction.
    // Instances from 255 on in their cell answer with the coarse triangle, uncached.
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
    cd_cell_list_t* make_grid() override;
    // Links the meshes of the server's cells whose spheres overlap the region on all five axes.
    void fill_cell(const cd_bvnode_t* region, grid_cell_t* cell) override;

private:
    bool precise(const vec3* start, const vec3* delta, u32 feature, float* t, vec3* normal) const;
    void reset_answers() const;
};
