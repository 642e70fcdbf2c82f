// Box-shaped collision geom (kind 3): twelve triangles (two per face), six face planes and
// eight corners around its origin. The only kind that tests itself against triangles and
// spheres of other shapes (pri_collide).
#pragma once

#include "world/collision/cd_geo.h"

class cd_geo_box_t : public cd_geo_t {
public:
    cd_bvleaf_t* tree = nullptr;   // one leaf holding feature ids 0-11; owned, made by the first build
    cd_bvnode_t bbox;              // local bounds, the leaf widened by 1.0
    cd_bsphere_t bsphere;          // local bounding sphere
    vec3 size;                     // full edge lengths along x, y, z [>= 0]
    float half_diagonal = 0.0f;    // |size| / 2: how far the corners lie from the centre
    u8 has_base = 0;               // bit 0: a base transform was given to the build
    axial_t base;                  // base transform; identity when none
    u8 has_matter = 0;             // bit 0: matter is reported
    u16 matter = 0;                // matter id of every triangle
    u8 has_user = 0;               // bit 0: user is reported
    u32 user = 0;                  // user word of every triangle
    vec3 corners[8];               // local frame, after base and rotation; order in the .cpp
    vec4 planes[6];                // face planes: +x, -x, +y, -y, -z, +z
    u8 has_rotation = 0;           // bit 0: local below is in force
    axial_t local;                 // base combined with the rotation of the last set_transform

    // Empty box; build_box before any query.
    cd_geo_box_t();
    ~cd_geo_box_t() override;
    // A box of full size around its origin (after base), matter and user word (-1: none).
    // Null when the memory for the box cannot be had.
    [[nodiscard]] static cd_geo_box_t* build(const vec3* size, const axial_t* base, i32 matter, i32 user);

    cd_bvnode_t* get_tree(void** ctx) const override;
    void release_tree(void** ctx) const override;
    cd_prim_t* get_primitive(cd_prim_t* rec, bool via_parent) const override;
    // Rebuilds corners, planes and bounds with rotation q on top of the base.
    void set_transform(const quat_t* q) override;
    const cd_bvnode_t* get_bbox() const override { return &bbox; }
    const cd_bsphere_t* get_bsphere() const override { return &bsphere; }
    // Without a base, the half diagonal: every corner lies that far from the centre, however
    // the box is turned (its bounding sphere, made from the turned bounds, reaches up to 1.7
    // times as far).
    float get_reach() const override { return has_base ? cd_geo_t::get_reach() : half_diagonal; }
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
    // Below the box's own leaf, its triangles in leaf order without the walk's box tests (the
    // leaf's box holds every triangle, so it turns no hit away); other nodes as the base walks.
    [[nodiscard]] bool trace_nearest_below(const cd_bvnode_t* below, const vec3* start, const vec3* delta, u32 spare,
                                           float* t, u32* feature) const override;
    // xf places this box in the frame of other (its inverse carries other into the box's frame).
    bool pri_collide(const axial_t* xf, const cd_prim_t* other, const cd_geo_t** hit_geom,
                     u32* hit_feature) const override;
    // (Re)builds the box; false when its leaf cannot be allocated (the box stays empty).
    [[nodiscard]] virtual bool build_box(const vec3* size, const axial_t* base, i32 matter, i32 user);

private:
    // set_transform without a base: the turn r (unit, not zero) about the box's centre.
    void turn_about_centre(const quat_t& r);
    // The local bounds and bounding sphere from the leaf's bounds, widened by the leaf margin.
    void fit_bounds();
};
