// The camera settings the sight overlays impose: the field of view of a magnification and the
// look scale that goes with it, and the bridge values an overlay saves and gives back.
#pragma once

#include "tolv/types.h"

class game_bridge_t;

constexpr f32 sight_base_half_fov = 32.5f;    // degrees: half the 65-degree view without a sight
constexpr f32 sight_scale_base = 1.3f;        // the look scale falls by this per unit of magnification

// The field of view of a magnification: 2 atan(tan(32.5 degrees) / zoom), degrees.
f32 sight_fov(f32 zoom);
// The magnification of a field of view: tan(32.5 degrees) / tan(fov / 2).
f32 sight_magnification(f32 fov);
// The look scale at a magnification: base / 1.3^zoom.
f32 sight_look_scale(f32 base, f32 zoom);

// The bridge's view values before an overlay took effect.
struct sight_saved_t {
    f32 look_scale = 1.0f;
    f32 near_clip = 10.0f;    // world units
    f32 far_clip = 10000.0f;  // world units
    f32 fov = 90.0f;          // degrees

    // Keeps the bridge's values.
    void save(const game_bridge_t& bridge);
    // Gives them back and clears the bridge's slow flag; the level's environment then applies
    // its clip distances and field of view.
    void restore(game_bridge_t* bridge) const;
};
