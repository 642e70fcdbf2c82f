// The geometry chunks of a map folder: the mesh references of "mesh.dat", and per chunk its
// geometry and light-map items, loaded on first use and unloaded when unused for a while.
// Owned by the map entity; the collision (map_e) and the draw reach meshes through it.
#pragma once

#include "world/map/map_index.h"
#include "world/map/map_lmap_textures.h"
#include "world/map/map_packets.h"
#include "world/map/map_shade.h"

struct c_item_t;
struct gdt_chunk_t;
struct gdt_mesh_t;
struct material_list_t;

constexpr float map_purge_period = 10.0f;   // s between purge passes, and idle time before unload, at first

// One geometry chunk.
struct map_chunk_t {
    float last_use = 0.0f;          // world time of the last acquisition, s
    c_item_t* geometry = nullptr;   // "mesh%04x.gdt"; counted and locked while loaded
    c_item_t* lmap = nullptr;       // "lmap%04x"; counted and locked while loaded
    map_packets_t packets;          // per mesh its vertex and index packet while loaded
    map_lmap_textures_t lmaps;      // per light-mapped mesh its light-map texture while loaded
    u32 users = 0;                  // outstanding acquisitions
    u16 lmap_uses = 0;              // loads of the light map, taken back at unload
    u8 loaded = 0;
    u8 failed = 0;                  // a load failed; reported once, never retried
    u8 no_data_reported = 0;        // the collision said once that it cannot get the chunk's data
};

class map_chunks_t {
public:
    char folder[64] = {};                 // the map folder
    map_index_t index;                    // chunk count and mesh references
    map_chunk_t* chunks = nullptr;        // [index.chunk_count]; owned
    c_item_t* textures = nullptr;         // material list; counted, mapped with the first chunk
    const map_shade_t* shade = nullptr;   // shading of loaded geometry; borrowed, 0 none
    float now = 0.0f;                     // world time, s; set by the owner each frame
    float purge_period = map_purge_period;   // s between purge passes, and idle time before unload [> 0]
    float purge_countdown = map_purge_period;
    float last_load = -1.0f;              // world time of the last chunk load, s
    u32 loads = 0;                        // chunk loads so far
    u32 unloads = 0;                      // chunk unloads so far

    map_chunks_t() = default;
    ~map_chunks_t();
    map_chunks_t(const map_chunks_t&) = delete;
    map_chunks_t& operator=(const map_chunks_t&) = delete;

    // Reads "<folder>/mesh.dat"; false with a message when it is missing or damaged.
    [[nodiscard]] bool open(const char* map_folder);
    // Unloads every chunk and forgets the folder.
    void close();

    // The chunk's loaded data (loading it when needed), counting one user; 0 when it cannot be
    // loaded (reported once).
    gdt_chunk_t* acquire(u32 chunk);
    void release(u32 chunk);
    bool is_loaded(u32 chunk) const { return chunk < index.chunk_count && chunks[chunk].loaded; }
    // The mesh of a mesh reference in a loaded chunk, else 0.
    gdt_mesh_t* loaded_mesh(u32 ref) const;
    // Advances the purge countdown by dt seconds; at 0 unloads every chunk without users whose
    // last use is older than purge_period.
    void frame(float dt);
    // A new purge period (a level sets its own); the countdown restarts with it. A period that
    // is not positive is refused and the old one stays.
    bool set_purge_period(float seconds);
    void unload(u32 chunk);

    // For the geometry loader: the material list, locked (unlock with cache_item_unlock); 0
    // when it cannot be loaded.
    material_list_t* lock_materials();

private:
    bool load(u32 chunk);
    // Gives back the light map (with its uses and children) and the geometry of a chunk.
    void release_items(map_chunk_t& chunk);
};
