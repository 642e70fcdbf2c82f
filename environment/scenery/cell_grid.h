// A grid geom over a server's uniform grid of cells on the ground plane: the cells whose
// bounding spheres overlap a query region on all five axes (x, y, z, (x + z) / 2, (x - z) / 2)
// give their cell meshes, and a hit on a coarse triangle is refined by the server's precise
// test, with one cached answer per instance of the cell for a repeated query along the same
// segment. The static model grid and the plant grid share it; each names its server's cells.
#pragma once

#include "world/world.h"

class entity_proc_t;
struct c_item_t;

// Where a server's cells lie: trunc((v - min) / size) picks a cell along x and z.
struct cell_grid_layout_t {
    vec3 min;        // level bounds of every instance position
    vec3 max;
    i32 size = 0;    // cell edge, world units [> 0]
    u32 cells_x = 0; // cells along x
    u32 cells_z = 0; // cells along z; the index is row (z) x cells_x + column (x)
};

class cell_grid_t : public grid_geo_t {
public:
    vec3 last_origin{3.37e38f, 3.37e38f, 3.37e38f};   // origin of the last precise query
    vec3 last_delta;                                    // its segment vector

    explicit cell_grid_t(void* owner);

    // Makes the grid level geometry of the server's item (no owner entity, so that every trace
    // filter takes it as solid) and inserts it into the world's physics; without a world only
    // the item is set. False when the physics refuses it.
    [[nodiscard]] bool insert_into(entity_proc_t* proc, c_item_t* server_item);
    // Takes the grid out of the world's physics and drops the server's reference, which
    // deletes it; the caller forgets its pointers.
    void remove_from(entity_proc_t* proc);

    // The precise test of a coarse triangle's instance, answered from the cache for the same
    // origin and direction: a cached hit through the triangle that asked for it, none through
    // the instance's other triangles. Instances from 255 on in their cell answer with the
    // coarse triangle, uncached.
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
    // Links the meshes of the server's cells whose spheres overlap the region on all five axes.
    void fill_cell(const cd_bvnode_t* region, grid_cell_t* cell) override;

    // The server's cells; false while it has none.
    virtual bool cell_layout(cell_grid_layout_t* out) const = 0;
    // A cell's bounding sphere; false for a cell without instances.
    virtual bool cell_sphere(u32 index, vec3* centre, f32* radius) const = 0;
    // The nearest hit of the segment on the visible model parts of the feature's instance: the
    // fraction of the segment and the struck normal.
    virtual bool precise(const vec3* start, const vec3* delta, u32 feature, float* t, vec3* normal) const = 0;

    // The coarse triangle of a feature. While a precise hit on its instance is cached, the plane
    // of the coarse triangle that hit came through is the model's face at the struck point, so a
    // trace's normal is the model's; every other triangle keeps its own plane.
    cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const override;

protected:
    // A normal of the model's frame carried into the world by the instance's transform (its
    // stretch included), unit length and facing the segment's start.
    static vec3 world_normal(const axial_t& model, const vec3& local, const vec3& delta);

private:
    void reset_answers() const;
};

// The layout of a server's grid (its bounds_min, bounds_max, grid_size, cells_x and cells_z);
// false while it is not loaded or has no cells.
template <class server_t>
bool cell_grid_layout_of(const server_t& server, cell_grid_layout_t* out)
{
    if (!server.loaded || server.cell_count == 0) return false;
    out->min = server.bounds_min;
    out->max = server.bounds_max;
    out->size = server.grid_size;
    out->cells_x = server.cells_x;
    out->cells_z = server.cells_z;
    return true;
}
