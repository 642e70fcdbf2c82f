// The level's grass ("env.grass", default name "grass"): per terrain matter up to two sets of
// grass kinds from the area's grass definition, grown one 512-unit square block of ground at a
// time around the camera (grass_gen_t), kept in a cache of the 98 most recently drawn blocks and
// drawn in the 7 x 7 window of blocks around the camera. A level singleton in the game bridge's
// grass slot; g_grass_density switches it off and scales its density for blocks built later.
#pragma once

#include "environment/utility/grass_gen.h"
#include "environment/utility/grass_packets.h"
#include "module/base/object_e.h"
#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"

class def_obj_t;
class def_pool_t;

constexpr i32 grass_window_reach = 3;             // blocks drawn on each side of the camera's
constexpr u32 grass_cache_blocks = 98;            // blocks kept, twice the window's 49
constexpr u32 grass_blocks_per_chunk = 49;        // block records a pool chunk holds
constexpr f32 grass_block_scale = 0.001953125f;   // 1 / grass_block_size
constexpr f32 grass_avatar_radius = 85.0f;        // grass-free disc around a dead hunter, world units

// One cached block.
struct grass_block_t {
    c_item_t* item;   // counted: anonymous item whose memory holds the geometry (grass_packets.h)
    i32 x;            // block (x, z) covers world x in [512 x, 512 (x + 1)], z likewise
    i32 z;
    vec3 centre;      // bounding sphere, for culling
    f32 radius;
};

class env_grass_t : public object_e, public grass_planes_t {
public:
    bool loaded = false;                        // a definition was read; nothing draws while clear
    f32 planes[2][4] = {{grass_block_scale, 0.0f, 0.0f, 0.0f},   // texture planes of unit 1: one
                        {0.0f, 0.0f, grass_block_scale, 0.0f}};  //   repeat a block along x and z
    grass_row_t table[grass_max_matters] = {};  // per terrain matter; entries counted
    vdatalist_t blocks;                         // grass_block_t, most recently drawn first
    bmem_manager_t block_pool;                  // the block records
    grass_gen_t gen;                            // the block builder's scratch
    bool registered = false;                    // holds the bridge's grass slot

    // Init stages -11 (the bridge's slot), 0 (the block pool) and the base's -10 and 10.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;

    env_grass_t();
    ~env_grass_t() override;
    env_grass_t(const env_grass_t&) = delete;
    env_grass_t& operator=(const env_grass_t&) = delete;

    const char* get_default_name() const override { return "grass"; }
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    // Builds missing blocks of the window around the camera and queues the visible ones.
    void draw() override;
    intptr_t mem_move(intptr_t delta) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    bool get_texgen_plane(i32 index, f32* out) const override;
    // The density factor blocks are built with now: 0 when grass is off.
    f32 density_factor() const;
    // The block record of (x, z), moved to the front of the cache; null when it is not cached.
    virtual grass_block_t* find_block(i32 x, i32 z);
    // Finds or builds block (x, z) and queues its packets when its sphere is visible.
    virtual void draw_block(i32 x, i32 z);
    // A new record at the front of the cache; the least recently drawn block makes room when
    // the cache is full. Null when the pool has no memory.
    virtual grass_block_t* new_block();
    // Releases a block's packets, prototypes and item and takes it out of the cache.
    virtual void free_block(grass_block_t* block);
    // Builds block (x, z) into a new cache record; null when no item can be had.
    virtual grass_block_t* build_block(i32 x, i32 z);
    // Reads the grass definition at path (the table's old kinds are released first); "%s not
    // found" when it cannot be mapped. True when it was read.
    virtual bool load_def(const char* path);
    // Frees every cached block; they are built again when drawn.
    virtual void free_all_blocks();

    // Fills the table from a definition pool: every top-level object named after a terrain
    // matter below 20, its "set" objects, their kinds. A sixth kind of a set, a third set of a
    // matter, and a kind that would give the first sets more than 20 kinds together (a block
    // holds 20 packets) are refused with a message, as is a kind whose model does not load or
    // whose numbers are unusable; a density above grass_max_density is taken as that with a
    // warning naming path; the rest loads.
    void load_table(const def_pool_t* pool, const char* path = "");
    // Releases every kind's model and material and empties the table.
    void release_table();
    // The sources a block of this level grows from (the map, the water, the grass-free discs).
    grass_sources_t sources();

private:
    bool load_entry(const def_obj_t* kind, const char* path, const char* where, grass_entry_t* out);
    void build_packets(grass_block_t* block, u8* memory);
};
