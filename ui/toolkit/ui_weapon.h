// UI component: the 3D weapon preview; registered as "ui.comp.weapon". Shows a showroom weapon,
// optionally with a scope mounted at its "scope" bone; the first mouse button held down turns and
// zooms it, the second opens or closes it.
#pragma once

#include "render/render.h"
#include "tolv/gfx_types.h"
#include "tolv/ui_view.h"
#include "tolv/vmath.h"

class def_obj_t;

// States of ui_weapon_t::state.
constexpr i32 ui_weapon_moving = 1;
constexpr i32 ui_weapon_open = 2;
constexpr i32 ui_weapon_closed = 3;

constexpr f32 ui_weapon_fov_min = 16.0f;    // degrees: the closest zoom
constexpr f32 ui_weapon_fov_max = 33.0f;    // degrees: the default and the widest
constexpr f32 ui_weapon_zoom_rate = 0.085f; // degrees of fov per reference unit the pointer moves up

class ui_weapon_t : public ui_view_t, public anim_event_sink_t {
public:
    i32 open_behaviour = -1;          // behaviour number of "open", -1 unknown
    i32 close_behaviour = -1;         // behaviour number of "close", -1 unknown
    c_item_t* instance = nullptr;     // counted: the weapon's behaviour instance, or null
    c_item_t* scope_model = nullptr;  // owned: the mounted scope's static model, or null
    quat_t orientation;               // the turn the user gave the model
    vec3 view_dist;                   // the model's place in front of the camera, world units
    f32 fov = ui_weapon_fov_max;      // degrees [16, 33]
    bool rotating = false;            // the first button is held: pointer moves turn and zoom
    f32 last_x = 0.0f;                // pointer at the last move, reference units
    f32 last_y = 0.0f;
    i32 state = ui_weapon_closed;     // ui_weapon_moving, ui_weapon_open or ui_weapon_closed
    i32 next_state = 0;               // the state the running animation ends in, 0 none
    f64 updated_at = -1.0;            // host time of the last instance update, s; -1 none
    bool light_taken = false;         // this view counts in the shared light

    ui_weapon_t();
    ~ui_weapon_t() override;
    ui_weapon_t(const ui_weapon_t&) = delete;
    ui_weapon_t& operator=(const ui_weapon_t&) = delete;
    const char* get_default_name() const override { return "weapon"; }
    // The light the class's views share; null while none lives.
    static const r_light_t* shared_light();

    // Shows the weapon a definition describes ("pba_main", "look", "view_dist", "view_rot"),
    // closed, at the widest zoom.
    void set_weapon(const def_obj_t* weapon);
    // Mounts the scope a definition describes ("psx", "look", "long"); null takes it off.
    void set_scope(const def_obj_t* scope);

    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override;
    void draw_scene(gfx_fbuffer_t* context) override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    void notify(i32 code) override;
    // The end of the open or close animation completes the change of state.
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

private:
    void release_instance();
    void free_scope();
};
