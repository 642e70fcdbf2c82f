// Camera starter of the non-interactive demo scene; registered as "actors.demo_starter". It
// opens the demo's HUD, turns the view once round while the scene loads and then looks freely
// about from 55 units above its position.
#pragma once

#include "actors/hunter/actor.h"
#include "actors/starters/starter_sweep.h"

constexpr f32 demo_starter_eye = 55.0f;        // world units above the position
constexpr f32 demo_starter_key_rate = 30.0f;   // degrees a second with a look key held
constexpr f32 demo_starter_pitch_limit = 85.0f;  // degrees up and down

class demo_starter_t : public actor_t {
public:
    starter_sweep_t sweep;   // the start-up sweep and the angles it returns to

    // Init stages -10 and 0.
    static const entity_stages_t init_stages;

    demo_starter_t();

    const char* get_default_name() const override { return "demo_starter"; }
    // The look: mouse and look keys turn yaw and pitch; the roll stays.
    void handler() override;
    // Stage 0: no pointer, the sweep armed, the demo HUD open, the scene seen from here.
    i32 init(i32 stage) override;
    // Stage 0 gives the camera back.
    void destroy(i32 stage) override;
    // The sweep while it runs; afterwards every draw marks the scene ready.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Its position raised by demo_starter_eye, turned by its angles.
    void get_camera(placement_t* out) const override;
};
