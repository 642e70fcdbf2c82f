// UI component: the 3D hunter preview; registered as "ui.comp.hunter". Shows the player's hunter
// model with its hat and camouflage, holding a rifle and playing its standing animation; the
// first mouse button held down turns it.
#pragma once

#include "render/render.h"
#include "tolv/gfx_types.h"
#include "tolv/ui_view.h"
#include "tolv/vmath.h"

constexpr u32 ui_bone_name_size = 64;   // bone names, terminator included

class ui_hunter_t : public ui_view_t, public anim_event_sink_t {
public:
    i32 model_index = 0;                       // the n-th "hunters.models.model" shown
    i32 camo_index = 0;                        // "hunters.camo_types.camo%02d" shown
    i32 stand_behaviour = -1;                  // behaviour number of "stand", -1 unknown
    c_item_t* instance = nullptr;              // counted: the hunter's behaviour instance, or null
    quat_t orientation;                        // the turn the user gave the model
    vec3 view_dist;                            // the model's place in front of the camera, world units
    vec3 scale{1.0f, 1.0f, 1.0f};              // the model's scale per axis
    bool rotating = false;                     // the first button is held: pointer moves turn
    f32 last_x = 0.0f;                         // pointer at the last move, reference units
    f32 last_y = 0.0f;
    c_item_t* rifle_model = nullptr;           // owned: the rifle held at rifle_bone, or null
    i32 rifle_bone = -1;                       // global bone of the hunter model, -1 none
    char rifle_bone_name[ui_bone_name_size];   // "attach_bone" of "30-06_bolt"
    f64 updated_at = -1.0;                     // host time of the last instance update, s; -1 none
    bool light_taken = false;                  // this view counts in the shared light

    ui_hunter_t();
    ~ui_hunter_t() override;
    ui_hunter_t(const ui_hunter_t&) = delete;
    ui_hunter_t& operator=(const ui_hunter_t&) = delete;
    const char* get_default_name() const override { return "hunter"; }
    // The light the class's views share; null while none lives.
    static const r_light_t* shared_light();

    // Shows hunter model `model` with the hat and camouflage numbers; the first hunter shown
    // takes the model's "view_rot", later ones keep the turn the user gave.
    void set_hunter(i32 model, i32 hat, i32 camo);
    // Shows the hat part `hat` modulo the model's hat parts and hides the others; a negative hat
    // or a model without hat parts shows none.
    void set_hat(i32 hat);

    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override;
    void draw_scene(gfx_fbuffer_t* context) override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    void notify(i32 code) override;
    // The standing animation loops: its end starts it again.
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

private:
    void release_instance();
};
