// The plants' shadow decal nodes: a fixed number of nodes of 512 vertices each (each with the
// prototype that draws it), made when the plants load and handed out and taken back while the
// camera moves, so that casting a shadow allocates nothing.
#pragma once

#include "tolv/types.h"

class shadow_decal_t;

constexpr u32 plant_shadow_node_vertices = 512;   // vertices of one node; triangles gather below 510
constexpr u32 plant_shadow_pool_limit = 512;      // nodes of one server at most (about 15 KB each)

class plant_shadow_pool_t {
public:
    shadow_decal_t* nodes = nullptr;   // [capacity]; owned (host memory)
    u32* free_list = nullptr;          // [capacity] indices of the nodes not handed out
    u32 free_count = 0;
    u32 capacity = 0;

    plant_shadow_pool_t() = default;
    ~plant_shadow_pool_t();
    plant_shadow_pool_t(const plant_shadow_pool_t&) = delete;
    plant_shadow_pool_t& operator=(const plant_shadow_pool_t&) = delete;

    // Makes count nodes (at most plant_shadow_pool_limit) with their prototypes; false (reported,
    // the pool left empty) when memory or a prototype cannot be had.
    [[nodiscard]] bool setup(u32 count);
    void release();
    // A node to build into, or null when every node is handed out.
    shadow_decal_t* take();
    // Gives a node back (emptied); a node of another pool is ignored.
    void give(shadow_decal_t* node);
    // Whether the node is one of this pool's.
    bool owns(const shadow_decal_t* node) const;
    // Nodes handed out.
    u32 in_use() const { return capacity - free_count; }
};
