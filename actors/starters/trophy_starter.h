// Camera starter of the trophy room; registered as "actors.trophy_starter". The view orbits the
// focus point the trophy room screen sets, at a distance the mouse changes within
// [trophy_starter_near, trophy_starter_far]; it turns once round while the room loads.
#pragma once

#include "actors/hunter/actor.h"
#include "actors/starters/starter_sweep.h"

constexpr f32 trophy_starter_near = 225.0f;     // world units: least camera distance
constexpr f32 trophy_starter_far = 500.0f;      // world units: greatest camera distance
constexpr f32 trophy_starter_distance = 350.0f; // world units at init
constexpr f32 trophy_starter_rise = 30.0f;      // world units the view's centre lies above the focus
constexpr f32 trophy_starter_pitch_min = -60.0f;  // degrees
constexpr f32 trophy_starter_near_clip = 50.0f; // world units
constexpr i32 trophy_starter_menu_game = 9;     // "game_type" of the main menu

class trophy_starter_t : public actor_t {
public:
    u8 mouse_mode = 0;             // set by the trophy room screen: starter_mouse_zoom, starter_mouse_orbit, else nothing
    f32 distance = trophy_starter_distance;   // world units from the view's centre
    f32 distance_min = trophy_starter_near;   // world units
    f32 distance_max = trophy_starter_far;    // world units
    bool menu = false;             // the room was entered from the main menu
    starter_sweep_t sweep;         // the start-up sweep and the angles it returns to
    vec3 focus;                    // the point the view orbits; set by the trophy room screen

    // Init stages -10, 0 and 10.
    static const entity_stages_t init_stages;

    trophy_starter_t();

    const char* get_default_name() const override { return "trophy_starter"; }
    // The mouse zooms or orbits as the screen's mouse mode says; the pitch stays in
    // [trophy_starter_pitch_min, 0].
    void handler() override;
    // Stage 0: the room's window opens and the sweep is armed; stage 10 sets the scene's near
    // clip to trophy_starter_near_clip.
    i32 init(i32 stage) override;
    // Stage 0 gives the camera back.
    void destroy(i32 stage) override;
    // The sweep, from the angles (-30, 125, 0); at its end the scene is ready and the
    // environment's clock stands.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // distance behind the focus raised by trophy_starter_rise, turned by its angles.
    void get_camera(placement_t* out) const override;
};
