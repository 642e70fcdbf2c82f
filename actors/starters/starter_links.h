// What the camera starters reach of their level: the bridge's windows and camera, the loading
// splash's bar, the fade from black and the orbit about a focus. Shared by the five starters.
#pragma once

#include "module/base/object_e.h"

struct c_item_t;
class game_bridge_t;

constexpr i32 starter_bar_width = 1004;           // pixels of a full loading bar
constexpr u32 starter_fade_colour = 0xff000000u;  // opaque black, faded out as a scene opens
constexpr f32 starter_fade_out = 0.3f;            // s
constexpr i32 starter_text_size = 320;            // splash and fade mark-up, terminator included

// Input impulses the starters poll.
constexpr i32 starter_key_left = 0x66;
constexpr i32 starter_key_right = 0x67;
constexpr i32 starter_key_lookup = 0x6b;
constexpr i32 starter_key_lookdown = 0x6c;
constexpr i32 starter_mouse_left = 0x6e;
constexpr i32 starter_mouse_right = 0x6f;
constexpr i32 starter_mouse_up = 0x70;
constexpr i32 starter_mouse_down = 0x71;

// Mouse modes the front-end screens set on their starter.
constexpr u8 starter_mouse_zoom = 1;
constexpr u8 starter_mouse_orbit = 2;

// The bridge of the entity's world, or null.
game_bridge_t* starter_bridge(const entity_base_t* entity);
// Inserts a window through the bridge (listed there with a reference) and shows it; the window,
// or null (reported by the window system) when it cannot be inserted or there is no bridge.
c_item_t* starter_open_window(game_bridge_t* bridge, const char* group, const char* name, i32 layer,
                              const char* path);
// Makes the entity the scene's camera (the bridge's scene camera, which the world draws from
// when neither a camera override nor an avatar is set) unless another starter is; the bridge
// keeps a reference until starter_release_camera or its own end.
void starter_take_camera(game_bridge_t* bridge, const entity_base_t* entity);
// Gives the camera back when the entity still holds it.
void starter_release_camera(game_bridge_t* bridge, const entity_base_t* entity);
// The scene fades in from opaque black.
void starter_fade_in(game_bridge_t* bridge);
// Writes the loading bar of the given width into the splash's text (format has one %d).
void starter_splash_bar(const char* format, i32 width, bool redraw);
// The value of an input impulse of the host.
f32 starter_impulse(i32 impulse);
// Turns an orbit with the mouse: yaw by the horizontal impulses, pitch by the vertical ones,
// held in [pitch_min, pitch_max].
void starter_turn_orbit(vec3* angles, f32 pitch_min, f32 pitch_max);
// Changes a distance by the vertical mouse impulses x 10, held in [lo, hi].
f32 starter_zoom_distance(f32 distance, f32 lo, f32 hi);
// The point at distance behind the focus for a view turned by angles: focus + (0, 0, distance)
// turned by the angles (the view looks along its -z at the focus).
vec3 starter_orbit_point(const vec3& focus, const vec3& angles, f32 distance);
