/*
 * Forwards the hunter's requests to the map, the level controller, the HUD and the AI environment.
 * Every function but the grass query looks its service up afresh, through the world bridge or a
 * slot lock that lives as long as the call, so no service pointer is kept between calls. What does
 * last is the carcass source held in the hunter's carcass field: loading creates it, publishing
 * offers it at the hunter's position, and releasing withdraws and deletes it. Publishing therefore
 * needs an earlier load that succeeded.
 */
#include "actors/hunter/hunter_links.h"

#include "actors/hunter/hunter.h"
#include "actors/hunter/slot_lock.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/rules.h"
#include "ui/ingame/ingame.h"

namespace {

ghudhdl_t* hud_of(const hunter_t* h)
{
    return ghudhdl_of(game_world_bridge(h->proc));
}

// Passed to publish as the way from an owner entity to its carcass source; null once release has
// cleared the field.
stimulus_source_t* carcass_of(entity_base_t* owner)
{
    hunter_t* h = hunter_of(owner);
    return h ? static_cast<stimulus_source_t*>(h->carcass) : nullptr;
}

}  // namespace

bool hunter_level_floor(const hunter_t* h, f32* lowest)
{
    game_bridge_t* b = game_world_bridge(h->proc);
    c_item_t* map_item = b ? b->get(slot_map_script) : nullptr;
    auto* map = static_cast<entity_base_t*>(cache_item_lock(map_item));
    if (!map) return false;
    vec3 min, max;
    const bool known = world_map_get_bounds(map, &min, &max);
    // The bounds are read before this unlock because the map pointer is used only while its item
    // is locked.
    cache_item_unlock(map_item);
    if (known) *lowest = min.y;
    return known;
}

void hunter_drop_grass(hunter_t* h)
{
    slot_lock_t<env_grass_t> grass(h, slot_grass);
    if (grass.entity) grass.entity->free_all_blocks();
}

// Reports one disc around a dead hunter and none around a living one. The asked box is ignored, so
// the disc is returned even when it lies outside.
i32 hunter_t::grass_discs(const vec3& min, const vec3& max, vec4* out, i32 capacity) const
{
    (void)min;
    (void)max;
    if (!is_dead()) return 0;
    if (capacity < 1) return 0;
    out[0] = vec4(position.x, position.y, position.z, grass_avatar_radius);
    return 1;
}

void hunter_add_marker(hunter_t* h, const vec3& at, const char* icon, u8 group)
{
    slot_lock_t<level_ctrl_t> level(h, slot_level_ctrl);
    if (level.entity) (void)level.entity->add_marker(at, icon, group, h->item);
}

void hunter_register_voice(hunter_t* h, bool on)
{
    slot_lock_t<level_ctrl_t> level(h, slot_level_ctrl);
    if (!level.entity) return;
    // A withdrawal takes effect only while this hunter is still the registered voice, so it cannot
    // silence a hunter registered later.
    if (on) level.entity->set_hunter_voice(h);
    else if (level.entity->hunter_voice == h) level.entity->set_hunter_voice(nullptr);
}

void hunter_hud_message(hunter_t* h, const char* text, f32 seconds)
{
    if (ghudhdl_t* hud = hud_of(h)) hud->message(text, seconds);
}

void hunter_hud_fade_panel(hunter_t* h, i32 state)
{
    if (ghudhdl_t* hud = hud_of(h)) hud->fade_panel(state != 0);
}

void hunter_hud_counter(hunter_t* h, i32 number)
{
    if (ghudhdl_t* hud = hud_of(h)) hud->set_counter(static_cast<u32>(number));
}

void hunter_hud_crosshair(hunter_t* h, bool on)
{
    if (ghudhdl_t* hud = hud_of(h)) hud->show_crosshair(on);
}

void hunter_hud_item(hunter_t* h, const def_obj_t* item)
{
    if (ghudhdl_t* hud = hud_of(h)) hud->set_item(item);
}

void hunter_hud_weapon(hunter_t* h, const def_obj_t* weapon)
{
    if (ghudhdl_t* hud = hud_of(h)) hud->set_weapon(weapon);
}

bool hunter_hud_browsing(hunter_t* h)
{
    const ghudhdl_t* hud = hud_of(h);
    return hud && hud->browse;
}

void hunter_hud_browse(hunter_t* h, i32 step)
{
    ghudhdl_t* hud = hud_of(h);
    if (!hud) return;
    // Only the sign of the step counts: 3 moves one row, just as 1 does.
    if (step > 0) hud->next_item();
    else if (step < 0) hud->prev_item();
    else hud->scroll_items();
}

void hunter_activate(hunter_t* h)
{
    slot_lock_t<level_ctrl_t> level(h, slot_level_ctrl);
    if (level.entity) level.entity->poll_first_map_object();
}

c_item_t* hunter_pick_animal(hunter_t* h, const vec3& near)
{
    slot_lock_t<ai_environment_t> environment(h, slot_ai_environment);
    c_item_t* animal = environment.entity ? environment.entity->pick_animal_near(near) : nullptr;
    if (animal) host->ci_inc_refs(animal);
    return animal;
}

void hunter_load_carcass(hunter_t* h, const def_obj_t* definition)
{
    // A source left by an earlier load is reused, and init() runs before load either way.
    if (!h->carcass) h->carcass = host_new<stimulus_source_t>();
    auto* source = static_cast<stimulus_source_t*>(h->carcass);
    if (!source) {
        h->error("cannot allocate its carcass source (%u bytes)", static_cast<u32>(sizeof(stimulus_source_t)));
        return;
    }
    source->init();
    slot_lock_t<ai_environment_t> environment(h, slot_ai_environment);
    (void)source->load(definition, environment.entity);   // a refusal is reported by the source
}

bool hunter_publish_carcass(hunter_t* h)
{
    auto* source = static_cast<stimulus_source_t*>(h->carcass);
    slot_lock_t<ai_environment_t> environment(h, slot_ai_environment);
    if (!source || !environment.entity) return false;
    return source->publish(environment.entity, h->item, &carcass_of, h->position);
}

void hunter_release_carcass(hunter_t* h)
{
    auto* source = static_cast<stimulus_source_t*>(h->carcass);
    if (!source) return;
    slot_lock_t<ai_environment_t> environment(h, slot_ai_environment);
    // Withdrawing is a call on the source, so it must come before the delete. Clearing the field
    // then makes a second release return early.
    if (environment.entity) source->withdraw(environment.entity);
    host_delete(source);
    h->carcass = nullptr;
}
