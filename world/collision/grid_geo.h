// Grid collision geom: collision generated on demand in square pieces (grid objects). For each
// query region it keeps a cell whose tree links the trees of the grid objects overlapping the
// region; cells age out when unused. Abstract: a subclass makes grid objects and fills cells.
#pragma once

#include "world/collision/cd_cell_list.h"
#include "world/collision/cd_geo.h"

constexpr u32 grid_pool_limit = 252;            // grid objects at most (pool grows by 4 below 256)
constexpr u32 grid_pool_step = 4;               // grid objects added per growth
constexpr float grid_cell_margin = 500.0f;      // a new cell covers its region widened by this
constexpr double grid_cell_idle = 10000000.0;   // tmr_read units after which an unused cell goes

// A cached query region and the grid objects it links.
struct grid_cell_t {
    grid_cell_t* next = nullptr;      // next older cell; owned by the geom's list
    u32 grid_count = 0;               // grid objects linked
    cd_cell_list_t** grids = nullptr; // linked grid objects [grid_capacity]; owned array, borrowed objects
    u32 grid_capacity = 0;
    double last_use = 0.0;            // tmr_read when last handed out
    cd_bvnode_t* root = nullptr;      // tree over the grids' roots; inside tree_block
    void* tree_block = nullptr;       // owned
    u16 use_count = 0;                // open queries using the cell
    cd_bvnode_t bounds;               // region the cell covers, local frame
    u32 tree_size = 0;                // bytes of tree_block
};

class grid_geo_t : public cd_geo_t {
public:
    cd_bvnode_t** roots = nullptr;        // grid roots of the cell being built; owned
    u32 roots_capacity = 0;               // grows by 16
    u32 bytes_held = 0;                   // cell trees and the data of grid objects in use
    u32 grids_in_use = 0;                 // grid objects linked by at least one cell
    void* owner = nullptr;                // handed to every grid load; borrowed
    cd_cell_list_t** pool = nullptr;      // grid objects; owned [<= 252]
    u32 grid_count = 0;
    u32 failed_loads = 0;                 // keys add_grid could not load, counted so that a cell
                                          // filled across a failure is not kept as empty
    u32 failed_allocs = 0;                // allocations refused while cells were built, counted so
                                          // that a cell missing what memory refused is built again
    grid_cell_t* cells = nullptr;         // cached cells, most recently built first; owned
    cd_bsphere_t bsphere;                 // zero: the grid has no bounded extent
    cd_bvnode_t bbox;                     // min x 1.0 > max x -1.0: never put in the spatial hash

    explicit grid_geo_t(void* owner);
    ~grid_geo_t() override;

    // The cell covering the box [a, b] (cached or built); *ctx keeps the cell for release_tree.
    // A box that is not finite covers none: 0.
    cd_bvnode_t* get_tree_in_box(void** ctx, const vec3* a, const vec3* b) const override;
    // A grid geom is only queried by region: 0.
    cd_bvnode_t* get_tree(void** ctx) const override;
    // Ends the use of the cell in *ctx.
    void release_tree(void** ctx) const override;
    cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const override;
    void set_transform(const quat_t* q) override;
    const cd_bvnode_t* get_bbox() const override { return &bbox; }
    const cd_bsphere_t* get_bsphere() const override { return &bsphere; }
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;

    // A new grid object of the subclass's kind; 0 when none can be made.
    virtual cd_cell_list_t* make_grid() = 0;
    // Links the grid objects overlapping region into cell (through add_grid and cell_add).
    virtual void fill_cell(const cd_bvnode_t* region, grid_cell_t* cell) = 0;

    // The grid object loaded for key (pooled, reused by key); 0 when it cannot be loaded or
    // every object is busy.
    cd_cell_list_t* add_grid(u32 key);
    // Links grid into cell and counts its use; false without memory.
    [[nodiscard]] bool cell_add(grid_cell_t* cell, cd_cell_list_t* grid);
    // Removes every unused cell when all is set, else those idle for longer than grid_cell_idle.
    void purge_cells(bool all);
    // The cached normal that the feature's grid object keeps for the feature's slot; 0 when
    // the feature names none.
    const vec3* mesh_geo_vertex(u32 feature) const;

private:
    grid_cell_t* build_cell(const cd_bvnode_t* region);
    void remove_cell(grid_cell_t* cell);
    const cd_cell_list_t* grid_of(u32 feature) const;
};
