// The renderer's view stack, camera and matrix stack: the view (clip distances, field of view and
// viewport) in force while a scene is drawn, nested by push and pop, the camera matrix the scene
// is seen through, and the current matrix that carries what is drawn into the world.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

constexpr i32 gfx_max_views = 8;      // nesting depth of gfx_view_push
constexpr i32 gfx_max_matrices = 32;  // nesting depth of gfx_push_mult and gfx_push_load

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

// The camera: its placement in the world as a 4 x 4 matrix (camera frame to world, row vectors,
// the eye in elements 12 to 14). It looks along its -z axis with +x right and +y up, as every
// camera and model of tolv/vmath.h does; the projection turns the distance along -z into depth.
// Identity after reset, which also empties the matrix stack and makes the current matrix the
// identity.
TOLV_API void gfx_camera_reset();
TOLV_API void gfx_camera_load(const f32* matrix);
TOLV_API const f32* gfx_camera_matrix();
// The inverse of the camera matrix: world to the camera's frame (16 floats, row vectors); the
// identity after reset or for a camera matrix that has no inverse.
TOLV_API const f32* gfx_camera_inverse();
// The camera's position in the world (elements 12 to 14 of the camera matrix); the origin after
// reset.
TOLV_API vec3 gfx_get_camera();

// Whether a sphere can be seen through the current view from the camera: in front of the near
// plane, before the far plane and within the field of view (horizontal from the view's fov,
// vertical from its aspect). The camera looks along its -z axis, y up. The sphere is given in the
// frame of the current matrix (world units while nothing is pushed); a scaling matrix scales the
// radius by its largest axis.
TOLV_API bool gfx_sphere_visible(const f32* centre, f32 radius);
// The same test with three answers, so that a group whose bounding sphere lies wholly inside
// needs no test of its members: gfx_sphere_outside, gfx_sphere_intersecting (partly inside, or
// touching a plane) or gfx_sphere_inside (within every plane).
constexpr i32 gfx_sphere_outside = 0;
constexpr i32 gfx_sphere_intersecting = 1;
constexpr i32 gfx_sphere_inside = 2;
TOLV_API i32 gfx_sphere_state(const f32* centre, f32 radius);

// The current matrix, the one parts and lines are drawn with: 16 floats, row vectors (a point is
// p * M), identity after gfx_camera_reset. gfx_world_load replaces it.
TOLV_API void gfx_world_load(const f32* matrix);
TOLV_API const f32* gfx_world_matrix();
// Keeps the current matrix and applies matrix in front of it (in the local frame, as
// axial_t::mult does): what is drawn until the matching gfx_pop is carried by matrix first. The
// inverse is the caller's pair to matrix, taken for the interface's sake: this renderer has no use
// for it, so it may be null. A full stack or a null matrix is refused (false, reported).
TOLV_API bool gfx_push_mult(const f32* matrix, const f32* inverse);
// Keeps the current matrix and makes matrix the current one, whatever was current before: what
// is drawn until the matching gfx_pop is carried by matrix alone (a model whose world matrix is
// built already). The inverse is taken as gfx_push_mult takes it. A full stack or a null matrix
// is refused (false, reported).
TOLV_API bool gfx_push_load(const f32* matrix, const f32* inverse);
// Returns to the matrix kept by the last gfx_push_mult or gfx_push_load; false (reported) when
// nothing was pushed.
TOLV_API bool gfx_pop();
TOLV_API i32 gfx_matrix_depth();
