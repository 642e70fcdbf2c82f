/*
 * Looks up a level service through the item's proc on each call and passes the request on, so the
 * items hold no pointers to services. The avatar, the windows and the HUD are read from the
 * bridge, while the level controller and the AI environment are reached through a slot_lock_t that
 * lives as long as the call. Window references come in pairs: equip_insert_window takes one,
 * equip_drop_window gives it back, and the item carries the shared flag between them.
 */
#include "actors/equipment/equip_links.h"

#include "actors/equipment/equip_bait.h"
#include "actors/equipment/equip_call.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/slot_lock.h"
#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/host_api.h"
#include "tolv/ui_window.h"
#include "rules/rules.h"
#include "ui/ingame/ingame.h"

namespace {

// The published copies find their record on the bait or the call (and scent) that owns them.
stimulus_source_t* source_of(entity_base_t* owner)
{
    // A null owner or one of another type gives null, so a new kind of tool that publishes a
    // source needs its own case here.
    if (auto* bait = dynamic_cast<equip_bait_t*>(owner)) return &bait->stimulus;
    if (auto* call = dynamic_cast<equip_call_t*>(owner)) return &call->stimulus;
    return nullptr;
}

}  // namespace

hunter_t* equip_hunter(const entity_base_t* item)
{
    const game_bridge_t* bridge = game_world_bridge(item->proc);
    c_item_t* avatar = bridge ? bridge->get(slot_avatar) : nullptr;
    // The hunter is borrowed: no reference is taken on the avatar.
    return avatar ? hunter_of(static_cast<entity_base_t*>(avatar->data)) : nullptr;
}

c_item_t* equip_insert_window(const entity_base_t* item, const char* group, const char* name, i32 layer, const char* layout,
                              bool* shared)
{
    *shared = false;
    game_bridge_t* bridge = game_world_bridge(item->proc);
    if (!bridge || !layout[0]) return nullptr;
    // The window is not hidden here, since the item that inserted it may be showing it. The caller
    // still gets a reference of its own to give back.
    if (c_item_t* present = bridge->find_window(group, name)) {
        host->ci_inc_refs(present);
        *shared = true;
        return present;
    }
    c_item_t* window = bridge->insert_window(group, name, layer, layout);
    if (!window) return nullptr;
    // This reference is the item's own, so its handle stays valid even if the bridge drops the
    // window first.
    host->ci_inc_refs(window);
    (void)ui_whide(window);
    return window;
}

void equip_drop_window(const entity_base_t* item, c_item_t** window, bool shared)
{
    if (!*window) return;
    // At the level's end the bridge may have taken its windows down before the item goes.
    game_bridge_t* bridge = game_world_bridge(item->proc);
    if (!shared && bridge && bridge->windows.find(*window)) {
        (void)ui_whide(*window);
        (void)bridge->remove_window(*window);
    }
    // Released last, because the hide and the removal still use the window. The cleared handle
    // makes a second drop do nothing.
    item_ref_reset(window);
}

void equip_hud_message(const entity_base_t* item, const char* text, f32 seconds)
{
    if (ghudhdl_t* hud = ghudhdl_of(game_world_bridge(item->proc))) hud->message(text, seconds);
}

level_marker_t* equip_add_marker(const entity_base_t* item, const vec3& at, const char* icon)
{
    slot_lock_t<level_ctrl_t> level(item, slot_level_ctrl);
    return level.entity ? level.entity->add_marker(at, icon, equip_marker_group, nullptr) : nullptr;
}

void equip_remove_marker(const entity_base_t* item, level_marker_t** marker)
{
    if (!*marker) return;
    slot_lock_t<level_ctrl_t> level(item, slot_level_ctrl);
    if (level.entity) level.entity->remove_marker(*marker);
    *marker = nullptr;
}

void equip_broadcast_attractor(const entity_base_t* item, c_item_t* attractor)
{
    slot_lock_t<ai_environment_t> environment(item, slot_ai_environment);
    if (environment.entity) environment.entity->broadcast_attractor(attractor, &source_of);
}

bool equip_load_stimulus(const entity_base_t* item, stimulus_source_t* source, const def_obj_t* definition)
{
    slot_lock_t<ai_environment_t> environment(item, slot_ai_environment);
    // Resetting the record first makes a repeated load start from init's values.
    source->init();
    // Unlike the publish and withdraw calls, this one goes on with a null environment, so the
    // definition is read either way.
    return source->load(definition, environment.entity);
}

bool equip_publish_stimulus(const entity_base_t* item, const stimulus_source_t* source, const vec3& at)
{
    slot_lock_t<ai_environment_t> environment(item, slot_ai_environment);
    if (!environment.entity) return false;
    return source->publish(environment.entity, item->item, &source_of, at);
}

void equip_withdraw_stimulus(const entity_base_t* item, const stimulus_source_t* source)
{
    slot_lock_t<ai_environment_t> environment(item, slot_ai_environment);
    if (environment.entity) source->withdraw(environment.entity);
}
