// The collision triangles of one grid cell, gathered from placed model parts into one pool:
// vertices, 16-bit triangle indices and a matter per triangle, with a bounding-volume tree over
// the triangles whose leaves carry the grid's feature ids (cell slot << 24, instance << 16,
// triangle). The static model grid fills it from its instances; the vertex limit is the
// caller's, so a grid with smaller cells can hold fewer.
#pragma once

#include "world/world.h"

constexpr u32 cell_mesh_max_triangles = 65535;    // triangle numbers fit the feature's 16 bits
constexpr u32 cell_mesh_max_vertices = 65536;     // indices are 16 bits from the pool's first vertex
constexpr u32 cell_mesh_instance_excess = 255;    // instance field of every instance from 255 on
constexpr float cell_mesh_tree_min_size = 50.0f;  // tree ranges no larger become leaves
constexpr u16 cell_mesh_tree_leaf_limit = 8;      // triangles a leaf holds at most

// Sum of the pool bytes of every cell mesh of the module.
u64 cell_mesh_pool_bytes();

class cell_mesh_t : public cd_cell_list_t {
public:
    u8* pool = nullptr;               // vertices, then indices, then matters; owned (host memory)
    u32 pool_capacity = 0;            // bytes of pool; only grows
    u32 vertex_count = 0;             // vertices written
    u32 index_count = 0;              // indices written (3 per triangle)
    u32 vertex_total = 0;             // vertices begin() made room for
    u32 index_total = 0;
    u32 vertex_limit;                 // vertices a cell may hold [<= cell_mesh_max_vertices]
    const cd_geo_t* reporter;         // the grid whose name heads the messages; borrowed
    cd_bvtree_t* builder = nullptr;   // tree builder between begin() and finish(); borrowed
    bool apostrophe = false;          // the pool's failure says "couldn't" (plant grid), not the
                                      //   static model grid's "couldn,t"

    cell_mesh_t(const cd_geo_t* grid, u32 max_vertices);
    ~cell_mesh_t() override;

    // Empties the mesh, makes room for the totals and sets up the tree builder (one leaf per
    // triangle). False, reported through the grid, for more than cell_mesh_max_triangles
    // triangles or vertex_limit vertices, for no vertices (silently) or when the pool cannot grow.
    [[nodiscard]] bool begin(u32 vertices, u32 indices, cd_bvtree_t* tree_builder);
    // Appends one part: its points carried by m, its indices moved past the vertices already
    // written, each triangle with matter and the instance field (instances from 255 on share
    // cell_mesh_instance_excess). A part beyond the totals of begin() is refused.
    [[nodiscard]] bool add_part(const mat4& m, const vec3* points, u32 point_count, const u16* indices, u32 count, u32 matter,
                  u32 instance);
    // Builds the tree over the triangles; false without memory.
    [[nodiscard]] bool finish();
    // The instance field of a triangle's feature id.
    static u32 instance_field(u32 feature) { return (feature >> 16) & 0xFFu; }
    void reset() override;
};
