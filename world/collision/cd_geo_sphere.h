// Spherical collision geom (kind 4): one primitive, the sphere itself. Answers segments with an
// exact ray/sphere intersection and reports itself to other shapes as a sphere primitive.
#pragma once

#include "world/collision/cd_geo.h"

class cd_geo_sphere_t : public cd_geo_t {
public:
    cd_bvleaf_t* tree = nullptr;     // one leaf holding feature id 0; owned, made by the first build
    cd_bvnode_t bbox;                // local bounds (radius + 1.0 around the centre)
    cd_bsphere_t bsphere;            // centre and radius + 1.0
    vec3 centre;                     // local frame, result of the last set_transform
    float radius = 0.0f;             // world units [>= 0]
    u8 has_base = 0;                 // bit 0: base below was given
    mat4 base = mat4::identity();    // places the centre; identity when none
    u8 has_matter = 0;               // bit 0: matter is reported
    u16 matter = 0;                  // matter id
    u8 has_user = 0;                 // bit 0: user is reported
    u32 user = 0;                    // user word

    // Builds at once; a sphere whose leaf cannot be allocated stays empty (no tree).
    cd_geo_sphere_t(float radius, const mat4* base, i32 matter, i32 user);
    ~cd_geo_sphere_t() override;

    cd_bvnode_t* get_tree(void** ctx) const override;
    void release_tree(void** ctx) const override;
    cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const override;
    // Turns the centre about the base origin by q.
    void set_transform(const quat_t* q) override;
    const cd_bvnode_t* get_bbox() const override { return &bbox; }
    const cd_bsphere_t* get_bsphere() const override { return &bsphere; }
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
    // Below the sphere's own leaf, its surface test without the walk's box test (the leaf's box
    // holds the sphere with the leaf margin to spare); other nodes as the base walks.
    [[nodiscard]] bool trace_nearest_below(const cd_bvnode_t* below, const vec3* start, const vec3* delta, u32 spare,
                                           float* t, u32* feature) const override;
    // Rebuilds the sphere; false when its leaf cannot be allocated.
    [[nodiscard]] virtual bool build(float radius, const mat4* base, i32 matter, i32 user);
};
