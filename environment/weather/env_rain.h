// Falling rain around the camera, registered as "env.rain": streaks in a box that travels with
// the view, and a looping rain sound whose volume follows the intensity over a one-second ramp.
#pragma once

#include "environment/weather/precip_box.h"

constexpr u32 rain_max_vertices = 8001;   // vertices drawn at most (2667 drops)

// One drop: the three vertices of its triangle are a, p and b, in this order, so the drop array
// is the vertex stream itself.
struct rain_drop_t {
    vec3 a;   // head corner, box-relative; p while the drop is too near to be seen
    vec3 p;   // position, box-relative
    vec3 b;   // other head corner
};
static_assert(sizeof(rain_drop_t) == 3 * sizeof(vec3), "a drop is three packed vertices");

class env_rain_t : public precip_box_t {
public:
    i32 item_count = 2000;                   // drops; "item_count"
    vec3 drop_size{0.3f, 0.3f, 24.0f};       // streak half width, half depth and length; "drop_size"
    f32 minimal_drop_distance = 75.0f;       // nearer drops are not drawn; held as 3 x value²
                                             //   after init; "minimal_drop_distance"
    i32 rain_volume = 100;                   // percent, 0..100 used; "rain_volume"
    char rain_sound[precip_name_size] = {};  // looping sound, none when empty; "rain_sound"
    rain_drop_t* drops = nullptr;            // [item_count] in storage: the positions array
    f32 volume_now = 0.0f;                   // sound volume [0, 1]
    f32 ramp_start = 0.0f;                   // volume where the ramp began
    f32 ramp_target = 0.0f;                  // volume where the ramp ends
    f32 ramp_position = 1.0f;                // [0, 1]; 1: no ramp running
    intptr_t sound = 0;                      // host sound handle, 0 for none; deleted at destroy

    // Exposed values: "material_name", "item_count", "bounding_range", "direction",
    // "falling_speed", "drop_size", "minimal_drop_distance", "rain_volume", "rain_sound".
    static const evalue_def_t defs[];

    env_rain_t();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "env.rain"; }
    // Above 0.01 the rain runs (the sound starts at volume 0 when it was off); else it stops.
    // Either way the sound ramps to rain_volume x min(2 x intensity, 1) within a second.
    void set_intensity(f32 value) override;
    // The sound ramp, every frame while a sound exists.
    void handler() override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;

    // The sound ramp by dt seconds: a volume above 0 is applied, at 0 the sound stops.
    void ramp(f32 dt);
    void update(const vec3& movement, f32 dt, const precip_frame_t& frame) override;
    void build_vertices(const precip_frame_t& frame, mat4* world) override;
};
