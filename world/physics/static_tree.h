// Nearest-first segment walks over the processor's static geoms: a bounding-volume tree over the
// boxes the geoms are filed under in the spatial hash. The hash stays the register every other
// query reads; the tree only lets a trace pass empty space without stepping through it cell by
// cell. Registration keeps the boxes and the room for the tree; the first walk after a change
// rebuilds the tree in that room, so walks allocate nothing. The binary tree the build splits is
// walked as a four-wide copy: each node holds its four children's boxes side by side, so one
// vector slab test meets all four, and a geom's box sits in its parent's node.
#pragma once

#include <algorithm>

#include "tolv/types.h"
#include "tolv/vmath.h"

class cd_geo_t;

class static_tree_t {
public:
    // Visitor of a walk: the geom; return false to stop the walk.
    using visit_fn = bool (*)(void* geom, void* user);
    static constexpr u32 leaf_items = 4;   // geoms in a leaf at most: a leaf fits one four-wide node
    static constexpr int walk_limit = 64;  // pending ranges of a build; the build splits at the
                                           //   median below depth 24, so no tree is deeper than 56
    static constexpr int wide_pending = 3 * walk_limit + 4;   // pending children of a walk: three
                                           //   wait per level of the four-wide copy at most
    // How a geom fills the box it is registered with: anywhere (fit_loose); at least fit_inset
    // inside every face (fit_inside: a box, whose bounds are widened by the leaf margin); or
    // within the ball inscribed in the box drawn in by fit_inset (fit_ball: a sphere, whose
    // box is its centre widened by its radius and the margin). The tighter fits let a walk
    // pass a geom the segment cannot touch without reading the geom.
    enum fit_t : u8 { fit_loose, fit_inside, fit_ball };
    static constexpr f32 fit_inset = 0.5f;   // world units: half the leaf margin, the other half
                                             //   spared for rounding
    // The fit of a geom of a kind (1 compound, 2 mesh, 3 box, 4 sphere, 5 base).
    static fit_t fit_of_kind(u8 kind) { return kind == 3 ? fit_inside : kind == 4 ? fit_ball : fit_loose; }

private:
    struct item_t {
        cd_geo_t* geom;          // borrowed from the processor's static list
        f32 lo[3], hi[3];        // its box in the hash, world
        fit_t fit;               // how the geom fills the box
    };
    struct node_t {
        f32 lo[3], hi[3];        // bounds of the geoms below
        u32 start;               // leaf: first entry of order; inner: index of the second child
        u32 count;               // leaf: entries of order [1, leaf_items]; inner: 0 (first child follows)
    };
    // A node of the four-wide copy: its children's boxes grown by the walk's pad (slot k of every
    // row is child k) and the children. An unused slot has an empty box no segment enters.
    struct alignas(64) wide_t {
        f32 box[6][4];           // min x, max x, min y, max y, min z, max z of the four children
        u32 child[4];            // wide node index, or item_bit | item index
    };
    static constexpr u32 item_bit = 0x80000000u;   // marks a child that is a registered box
    item_t* items = nullptr;     // registered boxes [capacity]; inside block
    u32* order = nullptr;        // item indices in leaf order [capacity]; inside block
    node_t* nodes = nullptr;     // the tree, depth first [2 * capacity]; inside block
    wide_t* wide = nullptr;      // its four-wide copy, node 0 the root [capacity]; inside block
    void* block = nullptr;       // items, order and nodes in one allocation; owned
    u32 count = 0;               // registered boxes
    u32 capacity = 0;            // boxes the block has room for
    mutable u32 node_count = 0;  // nodes of the built tree
    mutable u32 wide_count = 0;  // nodes of its four-wide copy
    mutable f32 reach_lo[3] = {}, reach_hi[3] = {};   // union of the root's boxes as the walk
                                 //   grows them: a segment whose own box lies outside it meets
                                 //   nothing
    mutable bool stale = true;   // the boxes changed since the tree was built
    mutable bool overrun_told = false;   // a walk that opened more nodes than the tree holds
                                 //   was reported (once a tree's life)
    mutable u64 opened = 0;      // four-wide nodes the walks have opened, all told
    bool broken = false;         // a box could not be registered: walks are refused until the
                                 //   tree is empty again

public:
    static_tree_t() = default;
    ~static_tree_t();
    static_tree_t(const static_tree_t&) = delete;
    static_tree_t& operator=(const static_tree_t&) = delete;

    // Registers a geom's box; without memory the tree refuses walks from then on (the caller
    // walks the hash instead), so registration itself never fails.
    void add(cd_geo_t* g, const vec3& lo, const vec3& hi, fit_t fit = fit_loose);
    // Changes a registered geom's box (nothing for one not registered); the geom keeps its fit.
    void set_box(const cd_geo_t* g, const vec3& lo, const vec3& hi);
    // Forgets a geom (nothing for one not registered).
    void remove(const cd_geo_t* g);
    u32 get_count() const { return count; }
    // Four-wide nodes the walks have opened since construction: a walk opens each node of the
    // built tree at most once, so one walk adds at most wide_nodes() (and a walk that would
    // open more stops at the first node past it).
    u64 nodes_opened() const { return opened; }
    // Nodes of the four-wide copy as last built (no more than the boxes).
    u32 wide_nodes() const { return wide_count; }

    // Whether walks can be answered; rebuilds a stale tree in its room first.
    bool ready() const
    {
        if (broken) return false;
        if (stale) build();
        return true;
    }
    // Calls visit for every geom whose box (or, by its fit, the part of the box it can fill)
    // the segment from-to meets at a fraction no larger than *reach, nearest node first; the
    // visitor may lower *reach (never raise it) and the walk leaves out what lies beyond. A
    // segment with a coordinate that is not a finite number meets nothing. Call ready() first.
    void walk(const vec3& from, const vec3& to, visit_fn visit, void* user, const f32* reach) const
    {
        // A segment whose own box lies wholly outside the tree's boxes meets none of them: most
        // traces through open air end here, before the walk sets the segment up.
        if (wide_count == 0 || std::max(from.x, to.x) < reach_lo[0] || std::min(from.x, to.x) > reach_hi[0] ||
            std::max(from.y, to.y) < reach_lo[1] || std::min(from.y, to.y) > reach_hi[1] ||
            std::max(from.z, to.z) < reach_lo[2] || std::min(from.z, to.z) > reach_hi[2])
            return;
        walk_nodes(from, to, visit, user, reach);
    }

private:
    [[nodiscard]] bool grow();
    static bool meets_ball(const item_t& it, const vec3& from, const vec3& to);
    void build() const;
    u32 widen(u32 node) const;
    void walk_nodes(const vec3& from, const vec3& to, visit_fn visit, void* user, const f32* reach) const;
    i32 find(const cd_geo_t* g) const;
};
