// The map's visibility tree ("vtree.bsp"): per area a tree of bounding spheres whose leaves list
// meshes, and one location tree of planes whose leaves list the areas seen from there. Loaded
// into one block; the mover shifts its internal pointers.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

// A node of either tree, 8-aligned; a leaf's values follow it.
struct vtree_node_t {
    vtree_node_t* second;   // second child; 0 in a leaf
    vtree_node_t* first;    // first child; 0 in a leaf
    float v[4];             // area tree: sphere centre (engine frame) and radius; location tree
                            // inner node: plane normal (engine frame) and distance
    u16 count;              // leaf: number of values
    u16 values[];           // leaf: mesh reference indices (area) or area indices (location)

    bool is_leaf() const { return first == nullptr; }
};

// An area: renderer words, the block pool it draws with, and its tree.
struct vtree_area_t {
    u32 zero[3];
    void* pool;             // module-wide pool of 12-byte elements; borrowed, set by the map
    u32 zero2;
    vtree_node_t* root;
};

struct vtree_t {
    u32 count;                  // N, number of areas
    vtree_area_t** areas;       // [count], inside the block
    vtree_node_t* location;     // root of the location tree
};

// Checks a "vtree.bsp" file: node kinds and counts against the size, depth at most
// map_tree_depth_limit, mesh references below ref_count and area indices below N. On success
// *bytes is the loaded block's size.
[[nodiscard]] bool vtree_measure(const void* file, size_t size, const char* name, u32 ref_count, u64* bytes);
// Writes an accepted file into block (of the measured size), mirroring z; pool goes into
// every area record.
vtree_t* vtree_lay_out(void* block, const void* file, size_t size, void* pool);
// Moves a laid-out tree of size bytes to new_place (overlap allowed), fixing every pointer.
void vtree_move(vtree_t* tree, void* new_place, size_t size);
// The location leaf holding point p (engine frame): at an inner node the second child when
// p lies on the plane's positive side (n.p - d > 0), else the first.
const vtree_node_t* vtree_locate(const vtree_t* tree, const vec3& p);
