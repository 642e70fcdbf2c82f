// A rotated box where no rain or snow falls (a barn, a hide, a tunnel), registered as
// "env.no_weather_area": the environment keeps a list of them and lets the one nearest to the
// avatar suppress the particles that come inside it.
#pragma once

#include "module/base/object_e.h"

constexpr f32 area_units_per_size = 25.0f;   // world units of a half extent per unit of size

class no_weather_area_t : public object_e {
public:
    f32 width = 1.0f;              // half extent along local x is 25 x width; "width"
    f32 height = 1.0f;             // along local y; "height"
    f32 depth = 1.0f;              // along local z; "depth"
    vec4 planes[6];                // +x, -x, +y, -y, +z, -z faces relative to the position,
                                   //   rotated, normals outwards
    f32 radius = 0.0f;             // h x sqrt(2), h = 25 x the largest size
    f32 radius_sq = 0.0f;
    vec3 corners[8];               // world points; bit 0 of the index picks +x, bit 1 +y, bit 2 +z

    // Exposed values: "width", "height", "depth", then the spatial entity's.
    static const evalue_def_t defs[];
    // Init stages -10, 0 (geometry), 1 (registration with the environment) and 10.
    static const entity_stages_t init_stages;

    no_weather_area_t();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "env_no_weather_area"; }
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // The outline in white while the bounding sphere is in view.
    void draw() override;
    // Two closed strips of five corners and the four edges between them.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;
    // Position -/+ half the largest size on every axis.
    bool edit_get_range(vec3* min, vec3* max) const override;

    // Derives the planes, radius and corners from the sizes, angles and position.
    void build_geometry();
    // Whether a world point lies inside the box (on a face counts as inside).
    bool contains(const vec3& point) const;
    // Squared distance of a point from the centre minus the squared radius: the environment's
    // measure of the nearest area.
    f32 distance_measure(const vec3& point) const;
};
