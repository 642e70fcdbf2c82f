// Falling snow around the camera, registered as "env.snow": square flakes facing the camera in a
// box that travels with the view. Ten groups of flakes each follow one of ten wobble steps and
// spin rates, whose steps sum to zero, so a flake loops around its fall line; the flakes'
// sizes are drawn anew every frame, so they twinkle.
#pragma once

#include "environment/weather/precip_box.h"

constexpr i32 snow_groups = 10;            // wobble steps, spin rates and phases
constexpr u32 snow_flake_vertices = 6;     // two triangles per flake

// One flake: box-relative position and spin angle.
struct snow_flake_t {
    vec3 p;       // box-relative, world units
    f32 angle;    // degrees; 0 is unrotated
};

class env_snow_t : public precip_box_t {
public:
    i32 flakes_count = 2000;                 // "flakes_count"
    f32 drop_size = 2.0f;                    // flake half size; "drop_size"
    f32 jitter_size = 50.0f;                 // size of the wobble loop; "jitter_size"
    f32 rotate_jitter = 180.0f;              // largest spin rate, degrees per second; "rotate_jitter"
    vec3 wobble[snow_groups];                // wobble steps, units per second; they sum to zero
    f32 spin_rate[snow_groups] = {};         // degrees per second
    i32 phase[snow_groups] = {};             // each group's entry of wobble and spin_rate [0, 9]
    i32 phase_counter = 0;                   // the group whose phase advances next [0, 9]
    vec3 group_step[snow_groups];            // this frame's movement of each group
    f32 group_spin[snow_groups] = {};        // this frame's spin of each group, degrees
    snow_flake_t* flakes = nullptr;          // [flakes_count] in storage
    f32 bounding_radius = 0.0f;              // length of bounding_range

    // Exposed values: "material_name", "flakes_count", "bounding_range", "direction",
    // "drop_size", "falling_speed", "jitter_size", "rotate_jitter".
    static const evalue_def_t defs[];

    env_snow_t();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "env.snow"; }
    void set_intensity(f32 value) override;
    i32 init(i32 stage) override;

    // Draws the wobble loop: nine random points in [0, jitter_size]³ after the origin, the ten
    // steps between them and back to the origin.
    void build_wobble();
    void update(const vec3& movement, f32 dt, const precip_frame_t& frame) override;
    // Camera-space squares around each flake's centre, drawn with the camera's matrix.
    void build_vertices(const precip_frame_t& frame, mat4* world) override;
};
