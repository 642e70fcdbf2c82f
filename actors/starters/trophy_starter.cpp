/*
 * Orbits a camera about a raised focus point, with the mouse changing either the distance or the
 * angles as mouse_mode selects. Init at stage 0 resets the mode and distance, arms the sweep and
 * takes the camera; draw steps the sweep and finishes the scene's start when it ends. The position
 * is not stored but worked out from focus, angles and distance whenever the camera is asked for.
 */
#include "actors/starters/trophy_starter.h"

#include "actors/hunter/slot_lock.h"
#include "actors/starters/starter_links.h"
#include "environment/environment.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/ui_frame.h"

namespace {

const vec3 sweep_from(-30.0f, 125.0f, 0.0f);   // the angles the room shows after its sweep

}  // namespace

const entity_stages_t trophy_starter_t::init_stages = {3, {-10, 0, 10}};

trophy_starter_t::trophy_starter_t() = default;

void trophy_starter_t::handler()
{
    // Pitch stops at 0 because negative pitch looks down: the camera stays level with the orbit's
    // centre or above it.
    if (mouse_mode == starter_mouse_zoom) distance = starter_zoom_distance(distance, distance_min, distance_max);
    else if (mouse_mode == starter_mouse_orbit) starter_turn_orbit(&angles, trophy_starter_pitch_min, 0.0f);
}

i32 trophy_starter_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0) return r;
    game_bridge_t* bridge = starter_bridge(this);
    if (stage == 10) {
        if (bridge) bridge->near_clip = trophy_starter_near_clip;
        return 0;
    }
    if (stage != 0) return 0;
    mouse_mode = 0;
    sweep.start();
    (void)ui_pshow(0);
    distance_min = trophy_starter_near;
    distance_max = trophy_starter_far;
    distance = trophy_starter_distance < distance_min ? distance_min
               : (trophy_starter_distance > distance_max ? distance_max : trophy_starter_distance);
    (void)starter_open_window(bridge, "troom", "main", 4, "/ui/mtroom.esc");
    const def_obj_t* context = game_get_context();
    menu = context && context->get_int("game_type", 0) == trophy_starter_menu_game;
    starter_take_camera(bridge, this);
    return 0;
}

void trophy_starter_t::destroy(i32 stage)
{
    if (stage == 0) {
        sweep.abandon();
        starter_release_camera(starter_bridge(this), this);
    }
    actor_t::destroy(stage);
}

void trophy_starter_t::draw()
{
    game_bridge_t* bridge = starter_bridge(this);
    // The step returns true just once, on the draw that ends the sweep, so what follows runs a
    // single time. Passing sweep_from makes the view end at pitch -30 and yaw 125, whatever the
    // angles were before.
    if (!sweep.step(&angles, &sweep_from, false, bridge)) return;
    if (bridge) bridge->scene_ready = true;
    slot_lock_t<env_processor_t> environment(this, slot_environment);
    if (environment.entity) environment.entity->time_frozen = true;
}

void trophy_starter_t::get_camera(placement_t* out) const
{
    if (!out) return;
    const vec3 centre(focus.x, focus.y + trophy_starter_rise, focus.z);
    out->position = starter_orbit_point(centre, angles, distance);
    out->scale = 1.0f;
    out->rotation.set_ypr(angles);
}
