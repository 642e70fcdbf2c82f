// Paged collision of a large map: the map is cut into sectors on a regular grid, each with its
// own bounding-volume tree file (".btr", loaded through the cache), listed by "aabb.dat". Box
// queries join the sectors around them into a region tree; regions are reused while they cover
// later queries and freed after a time without use. Abstract: the subclass supplies the
// triangles (get_primitive, collide_segment) and refits sector bounds to them.
#pragma once

#include "world/collision/aabb_index.h"
#include "world/collision/cd_bvwalk.h"
#include "world/collision/cd_geo.h"

constexpr u32 sector_region_limit = 256;          // sector roots of one region at most
constexpr double sector_max_age = 1000000.0;      // tmr_read units an idle region is kept
// Triangles an ageing pass refits or copies at most: the pass ends the sector it began, then
// stops, so the work on a region spreads over the frames that follow and no frame takes a whole
// region.
constexpr u32 sector_pass_budget = 1024;

// One listed sector.
struct sector_rec_t {
    char name[64];              // "%s/aabb%04x%04x%04x.btr"
    sector_key_t key;           // its cell
    c_item_t* item = nullptr;   // the .btr item while a region holds it; counted and locked
    u16 users = 0;              // regions that contain it
    u8 refitted = 0;            // bounds refitted to the triangles
    u8 walk_tried = 0;          // a flat copy was refused at walk_epoch
    u32 walk_epoch = 0;         // triangle_epoch() of that refusal
    u32 walk_waits = cd_no_feature;   // the triangle found missing then, looked at first next time
    cd_bvwalk_t* walk = nullptr;   // flat copy of the sector's tree for segment walks, made once
                                   //   every triangle of it is at hand; owned while loaded
    cd_bvwalk_t* walk_shell = nullptr;   // the copy's record before it is made; owned
    void* walk_room = nullptr;  // the copy's block, reserved when the sector loads so that making
                                //   the copy later allocates nothing; owned until the copy takes it
    u32 walk_bytes = 0;         // bytes of the copy (reserved or made)
};

// A built region: its sectors, its tree over their roots and its use.
struct sector_region_t {
    sector_region_t* next = nullptr;   // next region in build order; owned by the geom's list
    u16 count = 0;                     // sectors
    u32 sectors[sector_region_limit];  // indices into the sector table
    double last_use = 0.0;             // tmr_read
    cd_bvnode_t* root = nullptr;       // tree over the sector roots
    void* block = nullptr;             // the tree's own nodes; owned
    i32 low[3];                        // cell range, inclusive
    i32 high[3];
    u16 users = 0;                     // open queries
    u32 tree_size = 0;                 // bytes of block
    u8 finished = 0;                   // every sector refitted and the tree refitted over them
    u8 traced = 0;                     // a segment has walked it: its sectors' flat copies are
                                       //   made by the ageing pass too
    u8 walks_known = 0;                // the copies below were gathered at walk_epoch
    u32 walk_epoch = 0;
    cd_bvwalk_node_t* groups = nullptr;   // the boxes of its sectors' flat copies, four to a
                                          //   record, child[k] the sector's index and count[k]
                                          //   1 in a slot that holds one, 0 in an unused slot
                                          //   (whose box no segment enters); in one block
                                          //   with the list of sectors without a copy, made with
                                          //   the region for all its sectors; owned
    u32 group_count = 0;
    u32* unwalked = nullptr;           // sector indices without a copy; inside the groups' block
    u32 unwalked_count = 0;
    u32 walk_block_bytes = 0;          // bytes of the groups' block
};

class sector_geo_t : public cd_geo_t {
public:
    cd_bvnode_t* roots[sector_region_limit];   // sector roots of the region being built
    u32 bytes_in_use = 0;                      // sector files plus region trees
    u32 loaded_count = 0;                      // sectors loaded
    cd_bvnode_t bounds;                        // the map box (five axes)
    cd_bsphere_t bsphere;
    u8 no_index = 1;                           // 1 until "aabb.dat" has been read
    u8 single_sector = 0;                      // the index lists one sector; it stays loaded
    sector_region_t* regions = nullptr;        // built regions, oldest first; owned
    sector_rec_t* sectors = nullptr;           // [sector_count], sorted by key; owned
    u32 sector_count = 0;
    aabb_index_t index;                        // the box and the grid
    double max_age = sector_max_age;           // tmr_read units
    u8 ageing = 1;                             // 0 keeps every region
    u32 pass_budget = sector_pass_budget;      // triangles an ageing pass refits or copies, at most;
                                               //   0: no bound
    u32 pass_work = 0;                         // triangles the last ageing pass refitted or copied
    u8 settle_on_build = 0;                    // 1: a region is refitted and copied whole as it
                                               //   is built (the level is loading: a frame's cost
                                               //   is not felt)

    sector_geo_t();
    ~sector_geo_t() override;

    // Reads "<folder>/aabb.dat". Without the file the map has no collision (every box query
    // answers 0); a damaged one is reported and leaves it so. False only for a damaged index.
    bool load_index(const char* folder);
    // Frees every region and sector and forgets the index.
    void clear();

    cd_bvnode_t* get_tree_in_box(void** ctx, const vec3* min, const vec3* max) const override;
    cd_bvnode_t* get_tree(void** ctx) const override;
    void release_tree(void** ctx) const override;
    void set_transform(const quat_t* q) override;
    // A segment below a region's root walks the region's sectors nearest first: the flat copy of
    // each that has one, the tree of the others. Any other tree is walked as the tree.
    [[nodiscard]] bool trace_nearest_below(const cd_bvnode_t* root, const vec3* start, const vec3* delta, u32 spare,
                                           float* t, u32* feature) const override;
    // A segment opens the region its box needs and walks it as above.
    [[nodiscard]] int trace_nearest_in_box(const vec3* start, const vec3* delta, u32 spare, float* t,
                                           u32* feature) const override;
    const cd_bvnode_t* get_bbox() const override { return &bounds; }
    const cd_bsphere_t* get_bsphere() const override { return &bsphere; }

    // The periodic pass: frees regions idle for longer than max_age, and takes one region a step
    // further: its sectors refitted, then, once a segment has walked it, their flat copies made,
    // sector by sector until pass_budget triangles are done or a sector had to load a chunk (a
    // sector that has to is left to a pass of its own). It allocates nothing but what such a
    // chunk needs: the copies fill the room reserved when their sectors loaded.
    virtual void age_sectors();
    // Refits a sector tree's node to the real triangles; false when that had to load data
    // (the pass stops there and goes on next time).
    virtual bool refit_sector_node(cd_bvnode_t* node) = 0;
    // The corners of a feature's triangle for the flat copies, when they are at hand without
    // loading anything; false otherwise.
    virtual bool triangle_corners(u32 feature, const vec3** c0, const vec3** c1, const vec3** c2) const = 0;
    // A count that changes whenever more triangles come to hand (a copy refused before may be
    // made now).
    virtual u32 triangle_epoch() const = 0;
    // Whether a feature's triangle is at hand without loading anything (cheaper than its corners).
    virtual bool feature_at_hand(u32 feature) const = 0;

    // The sector record of a cell, or 0.
    sector_rec_t* find_sector(i32 a, i32 b, i32 c) const;

private:
    sector_region_t* build_region(const i32 low[3], const i32 high[3]);
    // Refits a region whole, loading the chunks its sectors need, and makes its sectors' flat
    // copies, as the ageing passes would over many frames once a segment walked it: for a region
    // built behind the loading screen, so that no frame of play loads a chunk for its refit or
    // fills a copy. Ends with the same bounds and copies as those passes.
    void settle_region(sector_region_t* region);
    // True when the cell range takes in every cell of the map.
    bool covers_whole_map(const i32 low[3], const i32 high[3]) const;
    bool take_sector(sector_region_t* region, u32 s);
    void drop_sector(u32 s);
    void free_region(sector_region_t* region);
    // Refits the region's sectors not yet refitted while the pass's work (triangles, added to
    // *work) is within the budget, then the region's own nodes over them; true once every sector
    // is refitted.
    bool finish_region(sector_region_t* region, u32* work);
    // The boxes over the flat copies of a region's sectors, one new copy made among those that
    // can be; gathered again when more triangles have come to hand or the ageing pass has made
    // more copies. False when the region has no room for the boxes.
    bool prepare_walks(sector_region_t* region);
    // Reserves the room of a loaded sector's flat copy; without it the sector's traces walk its
    // tree.
    void reserve_sector_walk(sector_rec_t* rec);
    // Makes the sector's flat copy in its reserved room when every triangle of it is at hand
    // (tried once an epoch); the triangles looked at, what it cost.
    u32 make_sector_walk(sector_rec_t* rec, u32 epoch);
    // Makes the flat copies of the region's sectors that can be made, while the pass's work is
    // within the budget; true when none is left to try at this epoch or no segment has walked it.
    bool copy_region(sector_region_t* region, u32* work);
    // The nearest hit below a region's root, through its sectors' copies where it has them.
    bool region_nearest(sector_region_t* region, const vec3* start, const vec3* delta, u32 spare, float* t,
                        u32* feature) const;
};
