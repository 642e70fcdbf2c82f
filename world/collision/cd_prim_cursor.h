// Cursor over the primitives of one geom that lie in a query volume (a box or a segment),
// handed out one cd_prim_t at a time. The tree is walked lazily with a fixed stack, so a query
// allocates nothing and has no limit on the leaves it passes.
#pragma once

#include "world/collision/cd_geo.h"

class cd_prim_cursor_t {
public:
    const cd_geo_t* geom = nullptr;      // geom queried; borrowed for the query
    u16 active = 0;                      // 1 while a query is open
    u16 kind = 0;                        // 1, 2 box query; 4 segment query; 8 every primitive
    u8 tree_taken = 0;                   // the root came from the geom and must be released
    void* tree_ctx = nullptr;            // word handed to the geom's tree operations
    const cd_bvnode_t* root = nullptr;   // root of the open query; borrowed from the geom
    const cd_bvnode_t* pending[cd_walk_limit];  // nodes still to visit; borrowed from the tree
    int pending_count = 0;
    const cd_bvleaf_t* leaf = nullptr;   // leaf being handed out, 0 when none
    i32 index = 0;                       // next primitive within the leaf
    cd_bvnode_t query;                   // query volume, local frame
    vec3 start;                          // segment start (box query: first corner), local frame
    vec3 seg_end;                        // segment end (box query: second corner), local frame
    vec3 delta;                          // seg_end - start
    vec3 inv_delta;                      // 1 / delta per component, 0 where |delta| < 1e-5
    cd_seg_slabs_t slabs;                // the segment for the node tests
    u32 spare = 0;                       // handed to collide_segment
    u8 finished = 0;                     // a segment query has ended
    cd_prim_hint_t hint;                 // the geom's note for the open box query's next primitive

    // Empties the cursor.
    void init();
    // Primitives whose bounds meet the world box spanned by a and b. root 0: ask the geom.
    // false when no leaf meets the box; end() is due either way.
    [[nodiscard]] bool begin_box(const cd_geo_t* geom, const vec3* a, const vec3* b, const cd_bvnode_t* root);
    // Primitives that the world segment from-to hits, in tree order. root 0: ask the geom.
    [[nodiscard]] bool begin_segment(const cd_geo_t* geom, const vec3* from, const vec3* to,
                                     const cd_bvnode_t* root, u32 spare);
    // Opens the segment query as begin_segment does, without looking for its first leaf: for
    // nearest(), which searches the tree its own way. false when the geom has no tree there.
    [[nodiscard]] bool open_segment(const cd_geo_t* geom, const vec3* from, const vec3* to,
                                    const cd_bvnode_t* root, u32 spare);
    // Every primitive below root (or the geom's whole tree).
    [[nodiscard]] bool begin_all(const cd_geo_t* geom, const cd_bvnode_t* root);
    // Fills rec (the caller sets rec->parts) with the next primitive; for a segment query the
    // hit's t goes to *t when t is given. false when the query is exhausted.
    [[nodiscard]] bool next(cd_prim_t* rec, float* t);
    // For a segment query: the nearest primitive the segment hits, searched near side first
    // with the segment shortened at every hit; the same answer as taking the least t of next().
    // Writes *t and *feature; false when nothing is hit.
    [[nodiscard]] bool nearest(float* t, u32* feature) const;
    // Releases the tree when it was taken and closes the query.
    void end();

private:
    // Sets the query's root (given, or the part of the geom's tree the query box needs) as the
    // first pending node; false when the geom has no tree there.
    bool take_root(const cd_bvnode_t* given);
    bool node_passes(const cd_bvnode_t* node) const;
    // Moves to the next leaf that passes the query; false when none is left.
    bool next_leaf();
};
