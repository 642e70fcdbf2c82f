// What the hunter and weapon previews share: the light one class's views share, the scene pass
// that puts a model into a view's rectangle, and turning a model by dragging the pointer.
#pragma once

#include "tolv/gfx_types.h"
#include "tolv/types.h"
#include "tolv/ui_types.h"
#include "tolv/vmath.h"

class ui_view_t;
struct c_item_t;
class def_obj_t;
struct psm_t;
struct queue_table_t;

constexpr f32 ui_preview_near = 2.0f;      // world units
constexpr f32 ui_preview_far = 1000.0f;    // world units
constexpr f32 ui_preview_fov = 33.0f;      // degrees

// The light of one preview class: made by its first view's init, freed by its last destroy.
struct ui_preview_light_t {
    r_light_t* light = nullptr;   // owned (host memory); null while no view of the class lives
    i32 users = 0;                // views of the class that took it
};
// Counts a view in; the first makes the light. False (reported) when there is no memory for it.
bool ui_preview_light_take(ui_preview_light_t* shared);
// Counts a view out; the last frees the light.
void ui_preview_light_drop(ui_preview_light_t* shared);

// The model of a behaviour instance item, or null; the item stays held by its owner.
psm_t* ui_preview_psm(c_item_t* instance);
// A point key of a definition, or the fallback when it has none.
vec3 ui_preview_point(const def_obj_t* obj, const char* key, const vec3& fallback);

// The state a preview's scene pass changes and gives back.
struct ui_preview_pass_t {
    gfx_fbuffer_t* context = nullptr;   // borrowed: the frame's render context
    queue_table_t* table = nullptr;     // borrowed: the "default" queue table
    mat4 saved_world;                   // the current matrix before the pass
    i32 screen_w = 0;                   // pixels: the viewport given back at the end
    i32 screen_h = 0;
};
// Starts a preview's scene: the view's rectangle as viewport under the preview's near and far
// planes and fov, identity, then the model's transform (scale, then orientation, then the
// distance) and the shared light. False, with nothing changed, without the "default" table or
// when the view stack is full.
bool ui_preview_begin(ui_preview_pass_t* pass, gfx_fbuffer_t* context, const ui_view_t* view, f32 fov,
                      const vec3& view_dist, const quat_t& orientation, const vec3& scale, const r_light_t* light);
// Renders and clears every queue of the table, switches the light off, and gives back the view,
// the matrices and the full-screen viewport.
void ui_preview_end(ui_preview_pass_t* pass);

// Turning a preview by the pointer: the view's own mouse actions. A press of the first button
// starts turning (mouse captured, pointer hidden, activation reported), its release ends it, a
// move turns the orientation about (0, 1, 0) by the pointer's x change in degrees. Answers the
// pointer's y change of a move while turning, 0 otherwise.
f32 ui_preview_turn(ui_view_t* view, i32 code, const ui_act_param_t* param, bool* rotating, f32* last_x,
                    f32* last_y, quat_t* orientation);
// Ends turning (release or lost capture): the pointer shows again and the capture goes.
void ui_preview_stop(ui_view_t* view, bool* rotating);
