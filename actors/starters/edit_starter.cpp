/*
 * Keeps a camera hanging over the level and converts between world points and pixels with matrices
 * cached from that camera. Panning and zooming go through place_camera, which clamps the position,
 * finds the ground and sets view_dirty; the next draw rebuilds the matrices and then has the
 * editor screen refresh. Between a move and that draw the projection methods therefore still
 * answer for the view last drawn. The level's bounds are read again at each placement, and the
 * last known ones serve while the map cannot be read.
 */
#include "actors/starters/edit_starter.h"

#include <cmath>

#include "actors/starters/edit_screen.h"
#include "actors/starters/starter_links.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/module.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "world/world.h"

namespace {

const vec3 straight_down(-90.0f, 0.0f, 0.0f);   // the camera's angles

f32 clampf(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The projection of the scene's view (field of view across, near and far clip) on the UI
// reference screen's aspect, as the renderer projects: the depth is the distance along -z.
mat4 view_projection_of(const game_bridge_t* bridge)
{
    // The fallbacks keep f above n, since the depth terms below divide by f - n; with no bridge
    // the planes are 1 and 1000.
    const f32 n = bridge && bridge->near_clip > 0.0f ? bridge->near_clip : 1.0f;
    const f32 f = bridge && bridge->far_clip > n ? bridge->far_clip : n * 1000.0f;
    const f32 fov = bridge && bridge->fov > 0.0f && bridge->fov < 180.0f ? bridge->fov : 90.0f;
    f32 w = 0.0f, h = 0.0f;
    ui_get_reference_mode(&w, &h);
    const f32 aspect = w > 0.0f && h > 0.0f ? w / h : 4.0f / 3.0f;
    // Half the field of view in radians is fov x pi / 360: 90 degrees gives tan 45 = 1 and sx = 1,
    // and a 4:3 screen then scales y by 1.333.
    const f32 sx = 1.0f / std::tan(fov * 3.14159265f / 360.0f);
    mat4 p{};
    p.m[0][0] = sx;
    p.m[1][1] = sx * aspect;
    p.m[2][2] = -(f + n) / (f - n);
    // Makes clip w equal to -z, the distance ahead of the camera, which the projection methods
    // test and divide by.
    p.m[2][3] = -1.0f;
    p.m[3][2] = -2.0f * f * n / (f - n);
    return p;
}

// The point is a row vector multiplied from the left, so translation sits in row 3 of the matrix
// and a point with w = 0 is turned but not moved.
vec4 transform(const vec4& p, const mat4& m)
{
    return vec4(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2],
                p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3]);
}

}  // namespace

edit_screen_t* edit_screen_of(c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    // A window without a handler gives null as well, because dynamic_cast passes a null pointer
    // through.
    return w ? dynamic_cast<edit_screen_t*>(w->get_handler()) : nullptr;
}

const entity_stages_t edit_starter_t::init_stages = {2, {-10, 0}};

edit_starter_t::edit_starter_t()
{
    angles = straight_down;
}

void edit_starter_t::handler()
{
    if (std::sqrt(pan_x * pan_x + pan_z * pan_z) < edit_pan_dead) return;
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    // Capping the time keeps one slow frame from throwing the camera far: at zoom 0 a 0.5 s frame
    // moves 0.1 x 5000 = 500 units instead of 2500.
    const f32 step = (dt < edit_pan_step ? dt : edit_pan_step) * edit_pan_speeds[zoom];
    position.x += step * pan_x;
    position.z += step * pan_z;
    place_camera();
}

i32 edit_starter_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0 || stage != 0) return r;
    game_bridge_t* bridge = starter_bridge(this);
    (void)ui_pshow(0);
    if (bridge) bridge->scene_ready = true;
    starter_take_camera(bridge, this);
    return 0;
}

void edit_starter_t::destroy(i32 stage)
{
    if (stage == 0) {
        starter_release_camera(starter_bridge(this), this);
        window = nullptr;
    }
    object_e::destroy(stage);
}

void edit_starter_t::draw()
{
    if (!window_opened) {
        // Set before the attempt, so a window that fails to open is not tried again at each draw.
        window_opened = true;
        window = starter_open_window(starter_bridge(this), "edit", "menu", 0, "/ui/emain.esc");
    }
    if (!view_dirty) return;
    rebuild_view();
    // Cleared before the screen is called, so a camera change made during those calls marks the
    // view again for the next draw.
    view_dirty = false;
    if (edit_screen_t* screen = edit_screen_of(window)) {
        screen->draw_labels();
        screen->update_map_marker();
    }
}

void edit_starter_t::get_camera(placement_t* out) const
{
    if (!out) return;
    out->position = position;
    out->scale = 1.0f;
    // Uses the constant instead of the angles field, so writing to angles does not tilt the view.
    out->rotation.set_ypr(straight_down);
}

void edit_starter_t::set_zoom(u32 level)
{
    if (level >= edit_zoom_levels) level = edit_zoom_levels - 1;
    if (level == zoom) return;
    zoom = level;
    game_bridge_t* bridge = starter_bridge(this);
    // Far enough to see the level's bottom from above its highest ground: at zoom 0 with heights
    // from -200 to 300 the far clip is 1000 + 300 + 50 + 200 = 1550.
    if (bridge && refresh_bounds())
        bridge->far_clip = edit_zoom_heights[zoom] + bounds_max.y + edit_far_margin - bounds_min.y;
    place_camera();
}

void edit_starter_t::place_camera()
{
    // Marked before the early returns, because set_zoom may have changed the far clip even when
    // the camera cannot be placed.
    view_dirty = true;
    if (!refresh_bounds()) return;
    position.x = clampf(position.x, bounds_min.x, bounds_max.x);
    position.z = clampf(position.z, bounds_min.z, bounds_max.z);
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    // The trace starts one unit above the bounds and ends one below, so ground lying exactly on a
    // bound is still crossed. Where nothing is hit the camera keeps its former height.
    const vec3 top(position.x, bounds_max.y + 1.0f, position.z), bottom(position.x, bounds_min.y - 1.0f, position.z);
    const cd_filter_t filter{&cd_filter_by_mode, 0};
    if (const cd_hit_t* hit = phys_trace(world->physics(), &top, &bottom, &filter, nullptr, 0, 0))
        position.y = hit->point.y + edit_zoom_heights[zoom];
}

bool edit_starter_t::project_point(const vec3& point, f32* x, f32* y) const
{
    const vec4 clip = transform(vec4(point.x, point.y, point.z, 1.0f), view_projection);
    // Tested before the divisions below: w is 0 in the camera's plane and negative behind it,
    // where the division would mirror the point onto the screen.
    if (clip.w <= 0.0f) return false;
    f32 w = 0.0f, h = 0.0f;
    ui_get_reference_mode(&w, &h);
    // Maps [-1, 1] to [0, w]: a quotient of 0.5 on a screen 800 wide gives 1.5 x 0.5 x 800 = 600.
    if (x) *x = (clip.x / clip.w + 1.0f) * 0.5f * w;
    if (y) *y = (clip.y / clip.w + 1.0f) * 0.5f * h;
    return true;
}

void edit_starter_t::project_points(const vec3* in, vec3* out, u32 count) const
{
    if (!in || !out) return;
    f32 w = 0.0f, h = 0.0f;
    ui_get_reference_mode(&w, &h);
    // The viewport: clip space [-1, 1] scaled by half the screen, then moved to its centre.
    mat4 viewport = mat4::identity();
    viewport.m[0][0] = 0.5f * w;
    viewport.m[1][1] = 0.5f * h;
    viewport.m[3][0] = 0.5f * w;
    viewport.m[3][1] = 0.5f * h;
    // Each input is read before the output of the same index is written, so in and out may be the
    // same array.
    for (u32 i = 0; i < count; ++i) {
        const vec4 clip = transform(vec4(in[i].x, in[i].y, in[i].z, 1.0f), view_projection);
        if (clip.w <= 0.0f) {
            out[i] = vec3(0.0f, 0.0f, clip.w);
            continue;
        }
        const vec4 pixel = transform(vec4(clip.x / clip.w, clip.y / clip.w, 0.0f, 1.0f), viewport);
        out[i] = vec3(pixel.x, pixel.y, clip.w);
    }
}

bool edit_starter_t::ray_through(f32 x, f32 y, vec3* direction) const
{
    f32 w = 0.0f, h = 0.0f;
    ui_get_reference_mode(&w, &h);
    if (w <= 0.0f || h <= 0.0f) return false;
    // The reverse of project_point's mapping: pixel 600 of 800 gives (1200 - 800) / 800 = 0.5. The
    // depth of 0 is arbitrary, as the camera is the origin of its own frame and only the direction
    // is kept.
    const vec4 screen((2.0f * x - w) / w, (2.0f * y - h) / h, 0.0f, 1.0f);
    const vec4 seen = transform(screen, inverse_projection);
    if (seen.w == 0.0f) return false;
    // With w = 0 the vector is only rotated into the world; the callers add the camera's position
    // themselves.
    const vec4 turned = transform(vec4(seen.x / seen.w, seen.y / seen.w, seen.z / seen.w, 0.0f), camera_rotation);
    *direction = vec3(turned.x, turned.y, turned.z);
    const f32 length = direction->length();
    if (length <= 0.0f) return false;
    *direction = *direction * (1.0f / length);
    return true;
}

bool edit_starter_t::unproject_point(f32 x, f32 y, f32 distance, vec3* out) const
{
    vec3 direction;
    if (!out || !ray_through(x, y, &direction)) return false;
    *out = position + direction * distance;
    return true;
}

bool edit_starter_t::pick_ground(f32 x, f32 y, vec3* out) const
{
    game_world_t* world = game_world_of(proc);
    if (!out || !world || !bounds_known) return false;
    vec3 direction;
    if (!ray_through(x, y, &direction)) return false;
    if (direction.y >= 0.0f) return false;   // the ray never comes down to the bottom
    // The length at which the ray is one unit below the bounds: from height 1000 over a bottom of
    // 0 with direction.y = -0.5 it is -1001 / -0.5 = 2002. The check above rules out a division by
    // zero and a negative length.
    const f32 reach = (bounds_min.y - 1.0f - position.y) / direction.y;
    const vec3 end = position + direction * reach;
    const cd_filter_t filter{&cd_filter_by_mode, 0};
    const cd_hit_t* hit = phys_trace(world->physics(), &position, &end, &filter, nullptr, 0, 0);
    if (!hit) return false;
    *out = hit->point;
    return true;
}

bool edit_starter_t::refresh_bounds()
{
    game_bridge_t* bridge = starter_bridge(this);
    c_item_t* map_item = bridge ? bridge->get(slot_map_script) : nullptr;
    void* data = cache_item_lock(map_item);
    // Without map data the bounds read earlier stay valid, so the answer is whether there ever
    // were some.
    if (!data) return bounds_known;
    vec3 lo, hi;
    if (world_map_get_bounds(static_cast<entity_base_t*>(data), &lo, &hi)) {
        bounds_min = lo;
        bounds_max = hi;
        bounds_known = true;
    }
    cache_item_unlock(map_item);
    return bounds_known;
}

void edit_starter_t::rebuild_view()
{
    placement_t at;
    get_camera(&at);
    at.rotation.get_matrix(&camera_rotation);
    // Rotation plus position takes the camera's frame into the world; its inverse takes the world
    // into the camera's frame.
    mat4 placed = camera_rotation;
    placed.m[3][0] = at.position.x;
    placed.m[3][1] = at.position.y;
    placed.m[3][2] = at.position.z;
    mat4 to_camera;
    if (!mat4_invert(&placed, &to_camera)) return;
    const mat4 projection = view_projection_of(starter_bridge(this));
    // With row vectors the left factor applies first: world to camera, then camera to clip space.
    view_projection = to_camera * projection;
    if (!mat4_invert(&projection, &inverse_projection)) inverse_projection = mat4::identity();
}
