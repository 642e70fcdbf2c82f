// The renderer's view stack and camera: the view (clip distances, field of view and viewport)
// in force while a scene is drawn, nested by push and pop, and the camera matrix the scene is
// seen through.
#pragma once

#include "tolv/types.h"

constexpr i32 gfx_max_views = 8;   // nesting depth of gfx_view_push

struct gfx_view_t {
    f32 near_clip;    // world units [> 0]
    f32 far_clip;     // world units [> near_clip]
    f32 fov;          // horizontal field of view, degrees
    i32 x, y;         // viewport corner, pixels
    i32 width;        // viewport size, pixels
    i32 height;
};

// Forgets every pushed view; the current view becomes the default (10, 10000, 90 degrees, 0 x 0).
TOLV_API void gfx_view_reset();
// Makes a view current; false when the stack is full (the view stays as it was).
TOLV_API bool gfx_view_push(const gfx_view_t* view);
// Returns to the view before the last push; false when nothing was pushed.
TOLV_API bool gfx_view_pop();
TOLV_API const gfx_view_t* gfx_view_get();
TOLV_API i32 gfx_view_depth();
// Empties the view stack without changing the default view.
TOLV_API void gfx_clear_stack();

// The camera: a 4 x 4 matrix, row-major, translation in elements 12 to 14; identity after reset.
TOLV_API void gfx_camera_reset();
TOLV_API void gfx_camera_load(const f32* matrix);
TOLV_API const f32* gfx_camera_matrix();

// Whether a sphere (world units) can be seen through the current view from the camera: in front
// of the near plane, before the far plane and within the field of view (horizontal from the
// view's fov, vertical from its aspect). The camera looks along its +z axis, y up.
TOLV_API bool gfx_sphere_visible(const f32* centre, f32 radius);

// The world matrix parts are drawn with: 16 floats, identity after gfx_camera_reset.
TOLV_API void gfx_world_load(const f32* matrix);
TOLV_API const f32* gfx_world_matrix();
