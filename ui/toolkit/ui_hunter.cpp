/*
 * Shows a posed hunter built from definition records. init() takes a share of the common light and
 * loads the rifle; set_hunter() then builds the instance, picks its visible parts and starts the
 * stand behaviour, which on_pba_event() restarts when it ends. handler() advances the instance by
 * host time, and draw_scene() queues it with the rifle in its bone's frame. The bone's name comes
 * from init(), so set_hunter() can find the bone only after that has run.
 */
#include "ui/toolkit/ui_hunter.h"

#include <cstdio>
#include <cstdlib>

#include "actors/actors.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_view.h"
#include "ui/toolkit/ui_preview.h"

namespace {

constexpr const char* player_def_path = "/defs/player.def";
constexpr const char* equipment_def_path = "/defs/equipment.def";
constexpr u32 def_flags = 0xa00;            // mapping flags of a definition file
constexpr u32 hunter_channels = 1;          // the preview plays one behaviour at a time
constexpr i32 max_listed_parts = 32;        // part numbers of one "hat_parts" or "frms_parts" list

ui_preview_light_t hunter_light;            // shared by every hunter view

anim_event_sink_t* sink_of(void* owner_data)
{
    // The owner is taken as an entity_base_t and cast back through that type; the conversion to
    // the sink base may shift the pointer, which a direct cast from void* would miss.
    return static_cast<ui_hunter_t*>(static_cast<entity_base_t*>(owner_data));
}

// The part numbers of a comma-separated list, at most max_listed_parts; the count.
i32 parse_parts(const char* list, i32* parts)
{
    i32 n = 0;
    const char* p = list ? list : "";
    while (*p && n < max_listed_parts) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // No number starts here, so one character is skipped: "3,5" yields 3, steps over the comma
        // and yields 5.
        if (end == p) {
            ++p;
            continue;
        }
        parts[n++] = static_cast<i32>(v);
        p = end;
    }
    return n;
}

}  // namespace

const r_light_t* ui_hunter_t::shared_light()
{
    return hunter_light.light;
}

ui_hunter_t::ui_hunter_t()
{
    rifle_bone_name[0] = '\0';
    options |= ui_opt_scene;
}

ui_hunter_t::~ui_hunter_t()
{
    release_instance();
    if (rifle_model) host->psm_free(rifle_model);
}

void ui_hunter_t::release_instance()
{
    if (instance) host->ci_dec_refs(instance);
    instance = nullptr;
}

// The rifle the preview hunter holds is the one "30-06_bolt" attaches.
i32 ui_hunter_t::init(i32 stage)
{
    const i32 base = ui_view_t::init(stage);
    if (base != 0 || stage != 0) return base;
    // The result is kept so that destroy() drops the light only if this view took it.
    light_taken = ui_preview_light_take(&hunter_light);
    rifle_bone = -1;
    res_lock_t defs(equipment_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    const def_obj_t* rifle = pool ? pool->find("30-06_bolt") : nullptr;
    if (rifle) {
        const char* path = rifle->get_dvalue("attach_model", "");
        // Without a path rifle_model stays null, and draw_scene() queues the hunter alone.
        if (path[0]) rifle_model = host->_psx_alloc(path, rifle->get_int("attach_look", 0), 0);
        std::snprintf(rifle_bone_name, sizeof rifle_bone_name, "%s", rifle->get_dvalue("attach_bone", ""));
    }
    return base;
}

void ui_hunter_t::destroy(i32 stage)
{
    if (stage == 0) {
        if (light_taken) ui_preview_light_drop(&hunter_light);
        light_taken = false;
        release_instance();
        if (rifle_model) host->psm_free(rifle_model);
        // Cleared so that the destructor does not free the model a second time.
        rifle_model = nullptr;
    }
    ui_view_t::destroy(stage);
}

void ui_hunter_t::set_hunter(i32 model, i32 hat, i32 camo)
{
    model_index = model;
    camo_index = camo;
    // Read before the release, which nulls instance; it decides below whether the user's turn is
    // kept. After a failed call it is false, so the next hunter takes "view_rot" again.
    const bool had_instance = instance != nullptr;
    release_instance();

    res_lock_t defs(player_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    const def_obj_t* model_def = pool && model >= 0 ? pool->find("hunters.models.model", model) : nullptr;
    const def_obj_t* camo_def = pool && camo >= 0 ? pool->find("hunters.camo_types.camo", camo) : nullptr;
    // The old instance is already released, so a failed lookup leaves the view empty.
    if (!model_def || !camo_def) {
        error("cannot find model or camo");
        return;
    }
    view_dist = ui_preview_point(model_def, "view_dist", vec3());
    scale = ui_preview_point(model_def, "scale", vec3(1.0f, 1.0f, 1.0f));
    const char* path = model_def->get_dvalue("model", "");
    instance = pba_inst_create(path, camo_def->get_int("look", 0), item, &sink_of, hunter_channels);
    if (!instance) {
        error("couldn't create hunter '%s'", path);
        return;
    }
    // Relies on the new instance and on model_index, both set above.
    set_hat(hat);
    const char* const stand_name[] = {"stand"};
    (void)pba_resolve_behaviors(instance, stand_name, 1, &stand_behaviour);

    psm_t* psm = ui_preview_psm(instance);
    rifle_bone = psm && rifle_bone_name[0] ? host->psm_bone_find_global(psm, rifle_bone_name) : -1;
    // draw_scene() compares with -1 alone, so every negative result is folded into it.
    if (rifle_bone < 0) rifle_bone = -1;
    i32 parts[max_listed_parts];
    const i32 shown = parse_parts(model_def->get_dvalue("frms_parts", ""), parts);
    for (i32 i = 0; psm && i < shown; ++i) host->psm_part_set_visible(psm, static_cast<u32>(parts[i]), 1);
    if (!had_instance) orientation.set_ypr(ui_preview_point(model_def, "view_rot", vec3()));
    res_lock_t lock(instance);
    if (auto* inst = lock.get<pba_inst_t>()) (void)inst->set_behavior(stand_behaviour, 0, true);
}

// The remainder is signed: a negative hat matches no part, and a model without hat parts has
// nothing to divide by and shows none.
void ui_hunter_t::set_hat(i32 hat)
{
    res_lock_t defs(player_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    const def_obj_t* model_def = pool && model_index >= 0 ? pool->find("hunters.models.model", model_index) : nullptr;
    if (!model_def) {
        error("cannot find model");
        return;
    }
    psm_t* psm = instance ? ui_preview_psm(instance) : nullptr;
    if (!psm) return;
    i32 parts[max_listed_parts];
    const i32 n = parse_parts(model_def->get_dvalue("hat_parts", ""), parts);
    // An index into the list, not a part number: with 3 parts, hat 4 gives 1, the second part
    // listed.
    const i32 chosen = n > 0 ? hat % n : -1;
    for (i32 j = 0; j < n; ++j) host->psm_part_set_visible(psm, static_cast<u32>(parts[j]), j == chosen ? 1 : 0);
}

void ui_hunter_t::handler()
{
    ui_view_t::handler();
    if (!instance) return;
    const f64 now = host->sys_get_time();
    // The first update steps by 0, as there is no earlier time to measure from; later ones pass
    // the time since the previous update.
    pba_inst_update(instance, updated_at < 0.0 ? 0.0 : now - updated_at);
    updated_at = now;
}

void ui_hunter_t::draw_scene(gfx_fbuffer_t* context)
{
    if (!is_visible() || !instance) return;
    ui_preview_pass_t pass;
    if (!ui_preview_begin(&pass, context, this, ui_preview_fov, view_dist, orientation, scale, hunter_light.light))
        return;
    (void)queue_instance_model_in_table(pass.table, instance);
    // The rifle is drawn only when its model was loaded and its bone was found in this hunter.
    psm_t* psm = rifle_model && rifle_bone != -1 ? ui_preview_psm(instance) : nullptr;
    mat4 bone;
    // The bone's matrix is pushed so that the rifle's parts are placed relative to the bone; the
    // pop runs only after a push that succeeded.
    if (psm && host->psm_bone_get_matrix(psm, rifle_bone, &bone) >= 0 && gfx_push_mult(&bone.m[0][0], nullptr)) {
        (void)queue_model_parts_in_table(pass.table, rifle_model);
        (void)gfx_pop();
    }
    ui_preview_end(&pass);
}

bool ui_hunter_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    if (source == this) (void)ui_preview_turn(this, code, param, &rotating, &last_x, &last_y, &orientation);
    return ui_view_t::action(source, code, param);
}

void ui_hunter_t::notify(i32 code)
{
    ui_view_t::notify(code);
    // Once the pointer's capture ends the drag is over, so turning stops here as well.
    if (code & ui_notify_capture_end) ui_preview_stop(this, &rotating);
}

void ui_hunter_t::on_pba_event(u32 kind, intptr_t, u32 channel)
{
    if (kind != pba_note_ended || !instance) return;
    res_lock_t lock(instance);
    // The behaviour restarts on the channel that reported the end.
    if (auto* inst = lock.get<pba_inst_t>()) (void)inst->set_behavior(stand_behaviour, channel, true);
}
