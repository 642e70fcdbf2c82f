/*
 * Shows a weapon model that the user can turn, zoom, open and close, with an optional scope
 * attached. Setting a weapon creates a behaviour instance, the handler advances it by the host
 * time passed, and drawing queues it and then the scope into one preview pass. A press of the
 * second button starts an animation, whose end comes back through the event sink and settles the
 * new state. The views share one light, taken at init and dropped at destroy.
 */
#include "ui/toolkit/ui_weapon.h"

#include <cstdio>

#include "actors/actors.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "ui/toolkit/ui_preview.h"

namespace {

constexpr u32 weapon_channels = 1;          // the preview plays one behaviour at a time
constexpr u32 preview_path_size = 64;       // the showroom file's path, terminator included

ui_preview_light_t weapon_light;            // shared by every weapon view

anim_event_sink_t* sink_of(void* owner_data)
{
    // The untyped pointer is read as entity_base_t first, and only then cast down: the view has
    // two base classes, and a direct cast to the sink would skip the pointer adjustment.
    return static_cast<ui_weapon_t*>(static_cast<entity_base_t*>(owner_data));
}

}  // namespace

const r_light_t* ui_weapon_t::shared_light()
{
    return weapon_light.light;
}

ui_weapon_t::ui_weapon_t()
{
    options |= ui_opt_scene;
}

ui_weapon_t::~ui_weapon_t()
{
    // Both helpers null their pointer, so after a destroy at stage 0 these calls do nothing.
    release_instance();
    free_scope();
}

void ui_weapon_t::release_instance()
{
    if (instance) host->ci_dec_refs(instance);
    instance = nullptr;
}

void ui_weapon_t::free_scope()
{
    if (scope_model) host->psm_free(scope_model);
    scope_model = nullptr;
}

i32 ui_weapon_t::init(i32 stage)
{
    const i32 base = ui_view_t::init(stage);
    // The light is taken only once the base has succeeded at stage 0; light_taken lets destroy
    // drop it exactly when it was taken.
    if (base == 0 && stage == 0) light_taken = ui_preview_light_take(&weapon_light);
    return base;
}

void ui_weapon_t::destroy(i32 stage)
{
    if (stage == 0) {
        if (light_taken) ui_preview_light_drop(&weapon_light);
        light_taken = false;
        release_instance();
        free_scope();
    }
    ui_view_t::destroy(stage);
}

void ui_weapon_t::set_weapon(const def_obj_t* weapon)
{
    // The old instance goes first, so a null weapon or a failed creation leaves an empty view that
    // handler and draw_scene skip.
    release_instance();
    state = ui_weapon_closed;
    next_state = 0;
    fov = ui_weapon_fov_max;
    if (!weapon) return;
    view_dist = ui_preview_point(weapon, "view_dist", vec3());
    char path[preview_path_size];
    // The fixed part takes 21 characters, so "pba_main" may have up to 42 before the path is cut.
    std::snprintf(path, sizeof path, "%s/showroom/_weapon.pba", weapon->get_dvalue("pba_main", ""));
    instance = pba_inst_create(path, weapon->get_int("look", 0), item, &sink_of, weapon_channels);
    if (!instance) {
        error("couldn't create weapon '%s'", path);
        return;
    }
    // The order of the names fixes the order of the results: found[0] is "open", found[1] is
    // "close".
    const char* const names[] = {"open", "close"};
    i32 found[2];
    (void)pba_resolve_behaviors(instance, names, 2, found);
    open_behaviour = found[0];
    close_behaviour = found[1];
    orientation.set_ypr(ui_preview_point(weapon, "view_rot", vec3()));
}

void ui_weapon_t::set_scope(const def_obj_t* scope)
{
    free_scope();
    if (!scope) return;
    const char* path = scope->get_dvalue("psx", "");
    // An empty path allocates nothing and ends in the error below, with no scope mounted.
    if (path[0]) scope_model = host->_psx_alloc(path, scope->get_int("look", 0), 0);
    if (!scope_model) {
        error("cannot create model '%s' for scope '%s'", path, scope->get_dvalue("long", ""));
        return;
    }
    if (psm_t* psm = host->psm_get_info(scope_model)) host->_psm_set_static(psm, -1);
}

void ui_weapon_t::handler()
{
    ui_view_t::handler();
    if (!instance) return;
    const f64 now = host->sys_get_time();
    // The first update passes 0 s, because updated_at starts at -1 and there is no earlier time to
    // subtract.
    pba_inst_update(instance, updated_at < 0.0 ? 0.0 : now - updated_at);
    updated_at = now;
}

// The scope's "scope" bone is laid onto the weapon's: the weapon bone's matrix after the inverse
// of the scope bone's composed matrix.
void ui_weapon_t::draw_scene(gfx_fbuffer_t* context)
{
    if (!is_visible() || !instance) return;
    ui_preview_pass_t pass;
    if (!ui_preview_begin(&pass, context, this, fov, view_dist, orientation, vec3(1.0f, 1.0f, 1.0f), weapon_light.light))
        return;
    (void)queue_instance_model_in_table(pass.table, instance);
    // The weapon's model is looked up only when a scope is there to be placed on it.
    psm_t* weapon_psm = scope_model ? ui_preview_psm(instance) : nullptr;
    psm_t* scope_psm = scope_model ? host->psm_get_info(scope_model) : nullptr;
    const i32 weapon_bone = weapon_psm ? host->psm_bone_find_global(weapon_psm, "scope") : -1;
    const i32 scope_bone = scope_psm ? host->psm_bone_find_global(scope_psm, "scope") : -1;
    mat4 at, inverse;
    // If either bone or matrix is missing, the weapon is still drawn, just without its scope.
    if (weapon_bone >= 0 && scope_bone >= 0 && host->psm_bone_get_matrix(weapon_psm, weapon_bone, &at) >= 0 &&
        host->psm_bone_comp_inv_matrix(scope_psm, scope_bone, &inverse) >= 0) {
        const mat4 place = inverse * at;
        // The pop belongs to a successful push only, so that the matrix stack stays balanced.
        if (gfx_push_mult(&place.m[0][0], nullptr)) {
            (void)queue_model_parts_in_table(pass.table, scope_model);
            (void)gfx_pop();
        }
    }
    ui_preview_end(&pass);
}

// Zooming: the pointer moving up (y growing) narrows the field of view.
bool ui_weapon_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    if (source == this && param) {
        const f32 dy = ui_preview_turn(this, code, param, &rotating, &last_x, &last_y, &orientation);
        if (dy != 0.0f) {
            // From 33 degrees, moving up by 100 units gives 33 - 8.5 = 24.5; by 300 it would give
            // 7.5, which is held at 16.
            fov -= dy * ui_weapon_zoom_rate;
            fov = fov < ui_weapon_fov_min ? ui_weapon_fov_min : fov > ui_weapon_fov_max ? ui_weapon_fov_max : fov;
        }
        // Presses during a running animation are ignored, so next_state keeps matching the
        // behaviour being played.
        if (code == ui_act_mouse_down && (param->mouse.buttons & ui_mouse_second) && state != ui_weapon_moving &&
            instance) {
            const bool was_open = state == ui_weapon_open;
            state = ui_weapon_moving;
            next_state = was_open ? ui_weapon_closed : ui_weapon_open;
            res_lock_t lock(instance);
            if (auto* inst = lock.get<pba_inst_t>())
                (void)inst->set_behavior(was_open ? close_behaviour : open_behaviour, 0, true);
        }
    }
    return ui_view_t::action(source, code, param);
}

void ui_weapon_t::notify(i32 code)
{
    // When the pointer capture ends, turning stops here, even if no button release reaches
    // action().
    ui_view_t::notify(code);
    if (code & ui_notify_capture_end) ui_preview_stop(this, &rotating);
}

void ui_weapon_t::on_pba_event(u32 kind, intptr_t, u32)
{
    if (kind != pba_note_ended) return;
    // A closed weapon goes from 3 to 1 at the press with next_state 2, and arrives at 2 here;
    // other kinds of event change nothing.
    state = next_state;
    next_state = 0;
}
