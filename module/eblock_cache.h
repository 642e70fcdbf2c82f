// The entity block cache: finds or makes the block entity of a kind of mark (ground shadows,
// footprints, bullet holes, blood) in a world, casts marks onto the world through the physics
// and keeps the placements of each priority bucket under its limit by dropping the oldest.
// Module-wide and counted: the game client, the decal entities and the decal placers each hold
// one start.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct cd_filter_t;
struct cd_hit_t;
class entity_proc_t;
class physproc;

constexpr i32 eblock_buckets = 255;          // priority buckets 0-254
constexpr u32 eblock_key_size = 64;          // "<serial>|<path>", 63 characters at most

// What a block entity (a projected decal holding many placements) answers to the cache. Block
// entity classes derive from their entity base and from this.
class eblock_t {
public:
    i32 bucket = 0;                          // priority bucket of its placements [0, 254]

    virtual ~eblock_t() = default;
    // Adds a placement at the hit; false when it made none.
    virtual bool place(const cd_hit_t* hit, const void* description, bool persistent) = 0;
    // Removes its n oldest placements that are not persistent; false when it removed none.
    virtual bool drop_oldest(i32 n) = 0;
    // Removes every placement.
    virtual void reset() = 0;
    // Removes every placement at the end of a frame whose marks are laid anew in the next: the
    // block may keep what it needs to lay the same marks again faster. By default reset.
    virtual void reset_frame() { reset(); }
};

// The world a block is made in: its processor, the serial that keys its blocks and its physics.
struct eblock_world_t {
    entity_proc_t* proc;                     // borrowed
    i32 serial;                              // the world's serial number
    physproc* phys;                          // borrowed; the traces run here
};

// First call: sets every bucket's limit (0 when limit < 1). Returns the start count.
u32 eblock_cache_init(i32 limit);
// Last call: resets every cached block, frees the buckets and forgets the blocks.
u32 eblock_cache_release();
// Sets a bucket's limit; a listed bucket is first trimmed against the limit in force.
void eblock_cache_set_limit(i32 bucket, i32 limit);
// The block of the path in the world (made and initialised on first use), given a placement at
// the hit. Null when the block cannot be made. The item is the cache's (no reference for the caller).
c_item_t* eblock_cache_get(const eblock_world_t* world, const cd_hit_t* hit, const char* path,
                           const void* description, bool persistent);
// Casts from-to; radius < 0 marks the first hit only, radius >= 0 every geom around the hit
// point. Returns the last block used, or null when nothing was hit.
c_item_t* eblock_cache_project(const eblock_world_t* world, const vec3* from, const vec3* to, const cd_filter_t* filter,
                               const char* path, const void* description, bool persistent, f32 radius);
// Resets the item's block for the next frame (reset_frame) when the cache knows it; false otherwise.
bool eblock_cache_release_check(c_item_t* item);
// Takes every listing of the item out of its bucket; with forget, the cache drops the block too.
void eblock_cache_remove(c_item_t* item, bool forget);
void eblock_cache_reset_all();
// Placements listed in a bucket (inspection).
u32 eblock_cache_count(i32 bucket);
