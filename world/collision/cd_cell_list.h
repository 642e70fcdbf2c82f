// A grid object of a grid_geo_t: the collision triangles generated for one key (a square piece
// of the level), their tree, and the per-triangle answer slots of the precise tests. The grid
// geom pools these objects and reuses them by key; its subclass generates their content.
#pragma once

#include "module/base/host_alloc.h"
#include "world/collision/cd_geo.h"

constexpr u32 cd_cell_slots = 255;     // cached triangle answers per grid object

// Grid objects come from the host's allocator (host_allocated_t); new yields null when it fails.
class cd_cell_list_t : public host_allocated_t {
public:
    u32 key = 0;                       // what was loaded; 0 when the object is free
    u32 use_count = 0;                 // grid cells linking this object
    const vec3* corners = nullptr;     // triangle corners; owned by the subclass
    const u16* indices = nullptr;      // three per triangle; owned by the subclass
    const u32* matters = nullptr;      // matter per triangle; owned by the subclass, 0 none
    u32 triangle_count = 0;            // triangles behind indices (ids beyond it name nothing)
    u32 slot = 0;                      // index in the grid geom's pool (bits 24-31 of feature ids)
    u32 bytes_used = 0;                // memory held by the data above, for the geom's totals
    float slot_height[cd_cell_slots];  // cached answer per slot; -1.0 when empty
    vec3 slot_normal[cd_cell_slots];   // cached normal per slot; (0, 1, 0) when empty
    u32 slot_feature[cd_cell_slots];   // per slot: the feature whose test gave the cached answer
    cd_bvnode_t* root = nullptr;       // tree over the triangles; inside tree_block
    void* tree_block = nullptr;        // owned (module allocator)
    u32 tree_size = 0;                 // bytes of tree_block

    cd_cell_list_t();
    virtual ~cd_cell_list_t();
    cd_cell_list_t(const cd_cell_list_t&) = delete;
    cd_cell_list_t& operator=(const cd_cell_list_t&) = delete;

    // Generates the triangles and tree for key; the base only stores the key and has none.
    [[nodiscard]] virtual bool load(void* owner, u32 key);
    // Frees the tree (and, in a subclass, the triangle data), empties the answer slots and
    // marks the object free.
    virtual void reset();
    // Every answer slot back to empty.
    void reset_slots();
};
