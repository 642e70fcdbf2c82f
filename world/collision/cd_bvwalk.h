// Flat four-wide copy of a triangle tree, laid out for nearest-hit segment walks: each node
// holds the boxes of its four children side by side (one vector test meets all four), and the
// triangles sit in leaf order, four to a packet, with their first corner and two edges ready
// for a segment test on all four at once. Built from a finished cd_bvnode_t tree and the
// triangles its leaves name; rebuilt whenever the triangles move. The tree it copies stays the
// shape's tree for every other query.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"
#include "world/collision/cd_geo.h"

// One node: the boxes of four children, as x, y, z minima and maxima of each (slot k of every
// row is child k), and the children. An unused slot has an empty box that no segment enters.
// Two cache lines, and a leaf's triangles are found without a further record.
struct alignas(64) cd_bvwalk_node_t {
    float box[6][4];    // min x, max x, min y, max y, min z, max z of the four children
    u32 child[4];       // node index, or cd_bvwalk_leaf_bit | index of the leaf's first packet
    u32 count[4];       // triangle packets of a leaf child; 0 for a node or an unused slot
};
static_assert(sizeof(cd_bvwalk_node_t) == 128, "a node fills two cache lines");

constexpr u32 cd_bvwalk_leaf_bit = 0x80000000u;   // marks a child that is a leaf, with its first packet

// Four triangles as the segment test reads them, one per slot of every row: corner a, edges
// b - a and c - a. A leaf's last packet fills its unused slots with flat triangles (both edges
// zero) that no segment hits.
struct alignas(16) cd_bvwalk_tri4_t {
    float a[3][4];      // x, y, z of corner a
    float e1[3][4];     // x, y, z of b - a
    float e2[3][4];     // x, y, z of c - a
    u32 feature[4];     // the shape's feature ids
};
static_assert(sizeof(cd_bvwalk_tri4_t) == 160, "a packet is ten rows of four");

// Hands out the corners of a feature: false for an id that names no triangle.
using cd_bvwalk_corners_fn = bool (*)(const void* owner, u32 feature, const vec3** c0, const vec3** c1,
                                      const vec3** c2);

// Deepest pending list of a walk: three children wait per level, and the builder refuses
// trees that would need more.
constexpr int cd_bvwalk_stack = 256;

class cd_bvwalk_t {
public:
    u8* block = nullptr;                 // nodes and triangles in one allocation; owned
    const cd_bvwalk_node_t* nodes = nullptr;   // node 0 is the root; inside block, 64-aligned
    const cd_bvwalk_tri4_t* tris = nullptr;    // triangle packets; inside block
    u32 node_count = 0;
    u32 tri_count = 0;                   // packets
    mutable u64 opened = 0;              // nodes the walks have opened, all told
    mutable bool overrun_told = false;   // a walk that opened more nodes than the copy holds
                                         //   was reported (once a copy's life)

    cd_bvwalk_t() = default;
    ~cd_bvwalk_t();
    cd_bvwalk_t(const cd_bvwalk_t&) = delete;
    cd_bvwalk_t& operator=(const cd_bvwalk_t&) = delete;

    // True when a walk can run (a build succeeded since the last clear).
    bool ready() const { return block != nullptr; }
    // Nearest triangle hit by start + t * delta, t in [0, 1], with the two-sided segment test
    // of the shapes (a tie goes to the triangle met later). Fills *t and *feature on a hit, and
    // *normal when given: the struck triangle's plane normal, as the shape's primitive gives it.
    // A limit below 1 searches t in [0, limit] only, for a walk that goes on from a nearer hit
    // found elsewhere. A segment with a coordinate that is not a finite number hits nothing.
    [[nodiscard]] bool nearest(const vec3* start, const vec3* delta, float* t, u32* feature,
                               vec3* normal = nullptr, float limit = 1.0f) const;

    // Copies the tree below root; false (and no walk) without memory, for a tree too deep for
    // the pending list, or for a leaf naming no triangle. A spare block (module allocator, spare
    // bytes long) is taken over in every case: the copy goes there when it fits, so a block the
    // caller no longer needs saves mapping fresh memory; otherwise it is freed.
    [[nodiscard]] bool build(const cd_bvnode_t* root, const void* owner, cd_bvwalk_corners_fn corners,
                             void* spare = nullptr, size_t spare_bytes = 0);
    // The bytes a copy of the tree below root takes (a spare block that long is used whole), and
    // in *tri_bytes when given those of its triangle packets; 0 for a tree build() refuses by
    // its shape (none, or too deep).
    static size_t room_for(const cd_bvnode_t* root, size_t* tri_bytes = nullptr);
    // Frees the copy.
    void clear();
    // Nodes the walks have opened since construction: a walk opens each node at most once, so
    // one walk adds at most node_count (and a walk that would open more stops at the first
    // node past it).
    u64 nodes_opened() const { return opened; }
};
