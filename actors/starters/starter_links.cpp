/*
 * Gives the starters null-tolerant access to their world's bridge and the shared arithmetic of
 * mouse-driven orbits. Taking and releasing the camera form a pair around one item reference, held
 * from the take until the same entity releases it. The orbit helpers work on the caller's angles
 * and distance and keep no state.
 */
#include "actors/starters/starter_links.h"

#include <cstdio>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/ui_window.h"

namespace {

f32 clampf(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

game_bridge_t* starter_bridge(const entity_base_t* entity)
{
    return entity ? game_world_bridge(entity->proc) : nullptr;
}

c_item_t* starter_open_window(game_bridge_t* bridge, const char* group, const char* name, i32 layer,
                              const char* path)
{
    c_item_t* window = bridge ? bridge->insert_window(group, name, layer, path) : nullptr;
    if (window) (void)ui_wshow(window, 0);
    return window;
}

void starter_take_camera(game_bridge_t* bridge, const entity_base_t* entity)
{
    // The first taker wins: while a scene camera is set, a later call changes nothing and adds no
    // reference.
    if (!bridge || !entity || !entity->item || bridge->scene_camera) return;
    host->ci_inc_refs(entity->item);
    bridge->scene_camera = entity->item;
}

void starter_release_camera(game_bridge_t* bridge, const entity_base_t* entity)
{
    if (!bridge || !entity || !entity->item || bridge->scene_camera != entity->item) return;
    // The pointer is cleared before the reference is dropped, so the bridge does not point at an
    // item whose last reference may just have gone.
    bridge->scene_camera = nullptr;
    host->ci_dec_refs(entity->item);
}

void starter_fade_in(game_bridge_t* bridge)
{
    if (bridge) bridge->flash_color(starter_fade_colour, -1.0f, starter_fade_out);
}

void starter_splash_bar(const char* format, i32 width, bool redraw)
{
    char text[starter_text_size];
    std::snprintf(text, sizeof text, format, width);
    game_splash_text(text, redraw);
}

f32 starter_impulse(i32 impulse)
{
    return host->inp_impulse_value(impulse);
}

void starter_turn_orbit(vec3* angles, f32 pitch_min, f32 pitch_max)
{
    angles->y += starter_impulse(starter_mouse_left) - starter_impulse(starter_mouse_right);
    angles->x += starter_impulse(starter_mouse_down) - starter_impulse(starter_mouse_up);
    angles->x = clampf(angles->x, pitch_min, pitch_max);
}

f32 starter_zoom_distance(f32 distance, f32 lo, f32 hi)
{
    // A net downward impulse of 3 moves the camera 30 units away, before the clamp.
    const f32 change = (starter_impulse(starter_mouse_down) - starter_impulse(starter_mouse_up)) * 10.0f;
    return clampf(distance + change, lo, hi);
}

vec3 starter_orbit_point(const vec3& focus, const vec3& angles, f32 distance)
{
    quat_t turn;
    turn.set_ypr(angles);
    return focus + turn.rotate(vec3(0.0f, 0.0f, distance));
}
