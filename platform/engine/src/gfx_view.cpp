#include "tolv/gfx_view.h"

#include <cmath>
#include <cstring>

#include "engine_mem.h"
#include "tolv/vmath.h"

namespace {

constexpr gfx_view_t default_view = {10.0f, 10000.0f, 90.0f, 0, 0, 0, 0};

struct view_state_t {
    gfx_view_t base = default_view;        // the view when nothing is pushed
    gfx_view_t stack[gfx_max_views] = {};
    i32 depth = 0;
    mat4 camera = mat4::identity();
    mat4 camera_inverse = mat4::identity();   // world to the camera's frame; kept with camera
    mat4 world = mat4::identity();
    mat4 kept[gfx_max_matrices] = {};      // the current matrices gfx_push_mult kept, oldest first
    i32 matrix_depth = 0;
};
view_state_t views;

// The half angles of a view's sides and their sines and cosines, kept for the view they were
// taken for: every visibility test of a frame asks them of the same view.
struct side_angles_t {
    f32 fov = 0.0f;
    i32 width = -1, height = -1;
    bool taken = false;
    f32 cos_x = 0.0f, sin_x = 0.0f, cos_y = 0.0f, sin_y = 0.0f;
};
side_angles_t side_angles;

const side_angles_t& sides_of(const gfx_view_t* v)
{
    side_angles_t& a = side_angles;
    if (a.taken && a.fov == v->fov && a.width == v->width && a.height == v->height) return a;
    const f32 half_x = 0.5f * v->fov * 3.14159265f / 180.0f;
    const f32 aspect = v->width > 0 && v->height > 0 ? static_cast<f32>(v->height) / static_cast<f32>(v->width) : 0.75f;
    const f32 half_y = std::atan(std::tan(half_x) * aspect);
    a = side_angles_t{v->fov, v->width, v->height, true, std::cos(half_x), std::sin(half_x), std::cos(half_y),
                      std::sin(half_y)};
    return a;
}

}  // namespace

void gfx_view_reset()
{
    views.base = default_view;
    views.depth = 0;
}

bool gfx_view_push(const gfx_view_t* view)
{
    if (!view || views.depth >= gfx_max_views) return false;
    views.stack[views.depth++] = *view;
    return true;
}

bool gfx_view_pop()
{
    if (views.depth == 0) return false;
    --views.depth;
    return true;
}

const gfx_view_t* gfx_view_get()
{
    return views.depth > 0 ? &views.stack[views.depth - 1] : &views.base;
}

i32 gfx_view_depth()
{
    return views.depth;
}

void gfx_clear_stack()
{
    views.depth = 0;
}

void gfx_camera_reset()
{
    views.camera = mat4::identity();
    views.camera_inverse = mat4::identity();
    views.world = mat4::identity();
    views.matrix_depth = 0;
}

void gfx_world_load(const f32* matrix)
{
    if (matrix) std::memcpy(views.world.m, matrix, sizeof views.world.m);
}

const f32* gfx_world_matrix()
{
    return &views.world.m[0][0];
}

namespace {

// Keeps the current matrix on the stack for a push of matrix; false (reported) for a null matrix
// or a full stack.
bool keep_current(const f32* matrix)
{
    if (!matrix) {
        engine_error("[gfx] no matrix to push");
        return false;
    }
    if (views.matrix_depth >= gfx_max_matrices) {
        engine_error("[gfx] matrix stack is full (%d)", gfx_max_matrices);
        return false;
    }
    views.kept[views.matrix_depth++] = views.world;
    return true;
}

}  // namespace

bool gfx_push_mult(const f32* matrix, const f32*)
{
    if (!keep_current(matrix)) return false;
    mat4 pushed;
    std::memcpy(pushed.m, matrix, sizeof pushed.m);
    // Row vectors: the pushed matrix acts first, then the one kept.
    mult_matrix_matrix_no(&pushed, &views.kept[views.matrix_depth - 1], &views.world);
    return true;
}

bool gfx_push_load(const f32* matrix, const f32*)
{
    if (!keep_current(matrix)) return false;
    std::memcpy(views.world.m, matrix, sizeof views.world.m);
    return true;
}

bool gfx_pop()
{
    if (views.matrix_depth == 0) {
        engine_error("[gfx] matrix pop without a push");
        return false;
    }
    views.world = views.kept[--views.matrix_depth];
    return true;
}

i32 gfx_matrix_depth()
{
    return views.matrix_depth;
}

// A camera matrix without an inverse (zero scale) keeps the identity as its inverse.
void gfx_camera_load(const f32* matrix)
{
    if (!matrix) return;
    std::memcpy(views.camera.m, matrix, sizeof views.camera.m);
    if (!mat4_invert(&views.camera, &views.camera_inverse)) views.camera_inverse = mat4::identity();
}

const f32* gfx_camera_matrix()
{
    return &views.camera.m[0][0];
}

const f32* gfx_camera_inverse()
{
    return &views.camera_inverse.m[0][0];
}

vec3 gfx_get_camera()
{
    return vec3(views.camera.m[3][0], views.camera.m[3][1], views.camera.m[3][2]);
}

bool gfx_sphere_visible(const f32* centre, f32 radius)
{
    return gfx_sphere_state(centre, radius) != gfx_sphere_outside;
}

i32 gfx_sphere_state(const f32* centre, f32 radius)
{
    if (!centre || !(radius >= 0.0f)) return gfx_sphere_outside;
    // Into the world by the current matrix; its longest axis scales the radius.
    const vec3 at = mult_point(views.world, vec3(centre[0], centre[1], centre[2]));
    f32 scale_sq = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const f32* row = views.world.m[axis];
        const f32 row_sq = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
        if (row_sq > scale_sq) scale_sq = row_sq;
    }
    radius *= std::sqrt(scale_sq);
    const f32* m = &views.camera.m[0][0];
    // Into the camera's frame: the offset from its position against the rows of its rotation.
    const f32 d[3] = {at.x - m[12], at.y - m[13], at.z - m[14]};
    f32 local[3];
    for (int axis = 0; axis < 3; ++axis)
        local[axis] = d[0] * m[axis * 4 + 0] + d[1] * m[axis * 4 + 1] + d[2] * m[axis * 4 + 2];
    // The camera looks along -z: the depth of the centre is the distance along that axis.
    const f32 depth = -local[2];
    const gfx_view_t* v = gfx_view_get();
    if (depth + radius < v->near_clip || depth - radius > v->far_clip) return gfx_sphere_outside;
    const side_angles_t& sides = sides_of(v);
    // The signed distance of the centre outside a side plane (left and right, then top and bottom).
    const auto beyond = [&](f32 lateral, f32 cos_half, f32 sin_half) {
        return std::fabs(lateral) * cos_half - depth * sin_half;
    };
    const f32 side_x = beyond(local[0], sides.cos_x, sides.sin_x);
    const f32 side_y = beyond(local[1], sides.cos_y, sides.sin_y);
    if (side_x > radius || side_y > radius) return gfx_sphere_outside;
    const bool within_depth = depth - radius >= v->near_clip && depth + radius <= v->far_clip;
    return within_depth && side_x <= -radius && side_y <= -radius ? gfx_sphere_inside : gfx_sphere_intersecting;
}
