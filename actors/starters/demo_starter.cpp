/*
 * Turns mouse and look-key impulses into yaw and pitch and gives the scene a view raised above the
 * entity's position. Stage 0 of init arms the sweep and takes the camera; draw then steps the
 * sweep until it ends, and marks the scene ready from the next draw on. Stage 0 of destroy undoes
 * both, so a sweep cut short does not leave the world frozen.
 */
#include "actors/starters/demo_starter.h"

#include "actors/starters/starter_links.h"
#include "module/base/game_world.h"
#include "module/module.h"
#include "tolv/ui_frame.h"

const entity_stages_t demo_starter_t::init_stages = {2, {-10, 0}};

demo_starter_t::demo_starter_t() = default;

void demo_starter_t::handler()
{
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    const f32 keys = demo_starter_key_rate * dt;
    // Mouse impulses count in full, key impulses by frame time: a key impulse of 1 over a 0.02 s
    // frame turns 30 x 0.02 = 0.6 degrees.
    angles.y += starter_impulse(starter_mouse_left) - starter_impulse(starter_mouse_right) +
                (starter_impulse(starter_key_left) - starter_impulse(starter_key_right)) * keys;
    angles.x += starter_impulse(starter_mouse_up) - starter_impulse(starter_mouse_down) +
                (starter_impulse(starter_key_lookup) - starter_impulse(starter_key_lookdown)) * keys;
    if (angles.x < -demo_starter_pitch_limit) angles.x = -demo_starter_pitch_limit;
    if (angles.x > demo_starter_pitch_limit) angles.x = demo_starter_pitch_limit;
}

i32 demo_starter_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0 || stage != 0) return r;
    game_bridge_t* bridge = starter_bridge(this);
    (void)ui_pshow(-1);
    sweep.start();
    (void)starter_open_window(bridge, "game", "hud", 4, "/ui/gdemohud.esc");
    starter_take_camera(bridge, this);
    return 0;
}

void demo_starter_t::destroy(i32 stage)
{
    if (stage == 0) {
        sweep.abandon();
        starter_release_camera(starter_bridge(this), this);
    }
    actor_t::destroy(stage);
}

void demo_starter_t::draw()
{
    game_bridge_t* bridge = starter_bridge(this);
    // The step that ends the sweep returns here too, so scene_ready is first set one draw later.
    if (sweep.running()) {
        (void)sweep.step(&angles, nullptr, true, bridge);
        return;
    }
    if (bridge) bridge->scene_ready = true;
}

void demo_starter_t::get_camera(placement_t* out) const
{
    if (!out) return;
    out->position = vec3(position.x, position.y + demo_starter_eye, position.z);
    out->scale = 1.0f;
    out->rotation.set_ypr(angles);
}
