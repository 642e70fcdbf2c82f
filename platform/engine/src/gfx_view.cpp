#include "tolv/gfx_view.h"

#include <cstring>

namespace {

constexpr gfx_view_t default_view = {10.0f, 10000.0f, 90.0f, 0, 0, 0, 0};

struct view_state_t {
    gfx_view_t base = default_view;        // the view when nothing is pushed
    gfx_view_t stack[gfx_max_views] = {};
    i32 depth = 0;
    f32 camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
view_state_t views;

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
    static constexpr f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(views.camera, identity, sizeof identity);
}

void gfx_camera_load(const f32* matrix)
{
    if (matrix) std::memcpy(views.camera, matrix, sizeof views.camera);
}

const f32* gfx_camera_matrix()
{
    return views.camera;
}
