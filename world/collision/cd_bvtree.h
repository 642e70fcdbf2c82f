// Bounding-volume tree builder: turns a list of boxed items into a tree of cd_bvnode_t records
// written into one block of memory. Lives on the stack of one build; the block outlives it and
// belongs to the caller.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"
#include "world/collision/cd_geo.h"

// One item to sort into the tree.
struct cd_bvitem_t {
    u32  id;       // feature id (or the caller's index) written into the leaf
    vec3 centre;   // sorting point
    vec3 min;      // box of the item, local frame
    vec3 max;
};

// A node of the intermediate tree: 8 bytes, so a build touches little fresh memory. Its bounds
// are not kept; the written records take theirs from the items and the children. Nodes are
// numbered in the order the tree is written: an inner node's right child follows it at once.
struct cd_bvbuild_node_t {
    u32 count = 0;                        // items below a leaf [>= 1]; 0 marks an inner node
    u32 first = 0;                        // leaf: index of its first item in the builder's list;
                                          //   inner node: index of its left child in the builder's nodes
};

class cd_bvtree_t;
struct cd_bvhalf_t;

// Makes the output record of a leaf (usually through cd_bvtree_t::alloc_record); 0 means none.
using cd_bvleaf_fn = cd_bvnode_t* (*)(const cd_bvbuild_node_t* leaf, void* owner, cd_bvtree_t* tree);
// Bytes of the output record that the leaf callback makes for a leaf.
using cd_bvsize_fn = u32 (*)(const cd_bvbuild_node_t* leaf, void* owner);
// Chooses the split axis (0-2) and value of a range; false makes the range a leaf.
using cd_bvsplit_fn = bool (*)(float* value, u32* axis, u32 count, const vec3* min, const vec3* max,
                               void* owner, cd_bvtree_t* tree);

// Depth from which ranges are split by count halves whatever the split callback says; it keeps
// every tree within 64 levels, which the fixed stacks of the tree walks rely on.
constexpr u32 cd_bvtree_balance_depth = 32;

class cd_bvtree_t {
public:
    cd_bvsize_fn size_fn = nullptr;       // leaf record size, 0 for the standard leaf
    cd_bvleaf_fn leaf_fn = nullptr;       // leaf writer, 0 for the standard leaf
    cd_bvsplit_fn split_fn = nullptr;     // 0 for the variance split
    void* owner = nullptr;                // handed to the callbacks (the building geom); borrowed
    u8* block = nullptr;                  // output block while writing; handed to the caller
    u8* cursor = nullptr;                 // place of the next record
    u8* block_end = nullptr;
    u32 state = 1;                        // 1 idle, 2 configured, 3 splitting, 4 writing
    float min_size = 0.0f;                // a range no larger on all three axes becomes a leaf [>= 0]
    u16 leaf_limit = 1;                   // a range of at most this many items becomes a leaf [>= 1]
    cd_bvitem_t* items = nullptr;         // item list; owned
    u32 item_count = 0;
    u32 item_capacity = 0;
    u32 item_block;                       // least number of items added per growth
    cd_bvbuild_node_t* nodes = nullptr;   // build nodes, 2 per item at most (only those used are touched); owned
                                          //   unless they lie behind the items
    u32 node_count = 0;
    u32 node_block;                       // kept for the configuration; nodes are sized per build
    bool keep_items = false;              // build() leaves the item list for take_items()
    const cd_bvitem_t* range = nullptr;   // items of the range being split or the leaf being written
    u32 range_count = 0;

    cd_bvtree_t(u32 item_block, u32 node_block);
    ~cd_bvtree_t();
    cd_bvtree_t(const cd_bvtree_t&) = delete;
    cd_bvtree_t& operator=(const cd_bvtree_t&) = delete;

    void set_build(void* owner, float min_size, u16 leaf_limit, cd_bvleaf_fn leaf, cd_bvsize_fn size,
                   cd_bvsplit_fn split);
    // Makes room for count items in all, so that adding them allocates nothing more; false
    // without memory (the list stays as it was).
    [[nodiscard]] bool reserve(u32 count);
    // Appends an item for the caller to fill; 0 when the list cannot grow.
    [[nodiscard]] cd_bvitem_t* add_leaf()
    {
        if (item_count == item_capacity) return grow_and_add();
        cd_bvitem_t* it = &items[item_count++];
        *it = cd_bvitem_t{};
        return it;
    }
    // Builds and writes the tree; the caller owns *block_out (module allocator) and frees it.
    // No items, or no memory, answer 0 with size 0 and no block.
    [[nodiscard]] cd_bvnode_t* build(u32* size_out, void** block_out);

    // Hands the item list's block (module allocator) to the caller with its size in bytes and
    // empties the list; 0 when there is none.
    [[nodiscard]] void* take_items(size_t* bytes);

    // For leaf callbacks: the leaf's items.
    const cd_bvitem_t* leaf_items(const cd_bvbuild_node_t* leaf) const { return items + leaf->first; }
    // For leaf callbacks: bytes from the output block (8-aligned); 0 when the block is used up.
    cd_bvnode_t* alloc_record(u32 bytes);

private:
    cd_bvitem_t* grow_and_add();
    // Splits items[first, first + count) into build nodes below depth; known, when not 0, is what
    // the parent's partition learned of the range (its box and its centres' sum).
    u32 split(u32 first, u32 count, u32 depth, const cd_bvhalf_t* known);
    u32 tree_bytes(u32 index) const;
    cd_bvnode_t* write(u32 index);
    void clear();
};

// The variance split: the axis along which the item centres vary most (ties go to the later
// axis), at the mean centre.
bool cd_bvtree_variance_split(float* value, u32* axis, u32 count, const vec3* min, const vec3* max,
                              void* owner, cd_bvtree_t* tree);
