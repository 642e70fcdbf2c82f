// Triangle-mesh collision geom (kind 2): up to 4095 indexed triangle meshes answered through one
// bounding-volume tree. Filled between build_begin and build_tree.
#pragma once

#include "world/collision/cd_bvwalk.h"
#include "world/collision/cd_geo.h"

// One mesh of the geom. The caller's arrays must outlive the geom.
struct cd_mesh_rec_t {
    const vec3* corners = nullptr;        // corners used for collision: the geom's copy or the caller's
    const vec3* src_corners = nullptr;    // caller's corners; borrowed
    u32 corner_count = 0;
    const u16* indices = nullptr;         // three per triangle; borrowed
    u32 index_count = 0;
    const u8* matters = nullptr;          // matter per triangle, or one for the whole mesh; borrowed, 0 none
    u32 matter_count = 0;                 // 1: one matter for every triangle
    const u32* users = nullptr;           // user word per triangle; borrowed, 0 none
    u32 user_count = 0;
};

constexpr u32 cd_mesh_limit = 0xFFF;      // meshes per geom (12 bits of the feature id)
constexpr u32 cd_mesh_index_limit = 0xFFFFFu + 3u;   // indices per mesh: the last triangle's first
                                                     //   index must fit the feature id's 20 bits

class cd_geo_mesh_t : public cd_geo_t {
public:
    cd_bvnode_t* root = nullptr;          // root of the built tree; inside tree_block
    void* tree_block = nullptr;           // all tree records; owned
    cd_mesh_rec_t* meshes = nullptr;      // mesh records [capacity]; owned
    u32 mesh_count = 0;                   // [<= 0xFFF]
    u32 capacity = 0;                     // records allocated
    u32 growth = 1;                       // records added per growth [>= 1]
    u8 built = 0;                         // 1 after build_tree, 0 after build_begin
    u8 own_copy = 0;                      // corners are copied into the geom (and may be rotated)
    cd_bvnode_t bbox;                     // local bounds
    cd_bsphere_t bsphere;                 // local bounding sphere
    cd_bvwalk_t walk;                     // flat copy of the tree for nearest-hit traces; empty
                                          //   when it could not be made (the tree walk answers)

    explicit cd_geo_mesh_t(u32 growth_step);
    ~cd_geo_mesh_t() override;

    // Forgets the tree and every mesh; the mesh array stays allocated.
    void build_begin(bool own_copy);
    // Adds a mesh; false (and a message) after build_tree, at the mesh limit, without memory,
    // or for indices that do not fit the corners.
    [[nodiscard]] bool add_mesh(const vec3* corners, u32 corner_count, const u16* indices, u32 index_count,
                                const u8* matters, u32 matter_count, const u32* users, u32 user_count);
    // Builds the tree over every triangle (nothing when already built).
    void build_tree(float min_size, u16 leaf_limit);

    cd_bvnode_t* get_tree(void** ctx) const override;
    void release_tree(void** ctx) const override;
    cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const override;
    // Rotates a copied mesh by q (from the caller's corners); refused without own copy.
    void set_transform(const quat_t* q) override;
    const cd_bvnode_t* get_bbox() const override { return &bbox; }
    const cd_bsphere_t* get_bsphere() const override { return &bsphere; }
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
    [[nodiscard]] bool trace_nearest_below(const cd_bvnode_t* below, const vec3* start, const vec3* delta, u32 spare,
                                           float* t, u32* feature) const override;

    // Feature id of triangle tri (0-based) of mesh m.
    static constexpr u32 feature_of(u32 m, u32 tri) { return (m << 20) | (tri * 3u); }
    // The triangle's three corners (mesh frame), or false for an id that names no triangle.
    bool triangle(u32 feature, const vec3** c0, const vec3** c1, const vec3** c2) const;

private:
    // triangle() for the walk's builder.
    static bool walk_corners(const void* geom, u32 feature, const vec3** c0, const vec3** c1, const vec3** c2);
    // Copies the tree into the walk, into the spare block when it fits (taken over either way);
    // a copy that cannot be made leaves the tree walk in charge.
    void make_walk(void* spare = nullptr, size_t spare_bytes = 0);
    void free_copies();
    void set_bsphere();
    // Inner nodes take the union of their children again, bottom-up.
    static void refit_inner(cd_bvnode_t* node);
};
