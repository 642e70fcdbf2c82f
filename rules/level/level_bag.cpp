#include "rules/level/level_ctrl.h"

#include <cmath>
#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "rules/level/level_text.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/entity_item.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr u32 def_flags = 0xa00;          // resource flags of a definition file
constexpr u8 tag_points = 20;             // the tagged-animal award
constexpr f32 rare_pose_chance = 0.001f;  // the trophy stands in pose 3 this seldom
constexpr i32 rare_pose = 3;
constexpr u32 caption_size = 1024;

// The caption's localised format by game type, and whether it names the mission.
struct caption_rule_t {
    const char* key;
    bool mission;
};
caption_rule_t caption_of(i32 game_type)
{
    switch (game_type) {
    case 2: return {"@@g_tr_challenge@@", true};
    case 3:
    case 5: return {"@@g_tr_mission@@", true};
    case 4: return {"@@g_tr_tournament@@", true};
    default: return {"@@g_tr_freehunt@@", false};
    }
}

const char* text_of(const def_obj_t* object, const char* key)
{
    const char* value = object ? object->get_value(key) : nullptr;
    return value ? value : "";
}

}  // namespace

// ---- Bagging ----------------------------------------------------------------------------------------

bool level_ctrl_t::animal_bagged(i32 animal)
{
    ghudhdl_t* hud = hud_for("animal_bagged");
    if (!hud) return false;
    animal_result_t* result = result_of(animal);
    if (!result) return false;
    game_bridge_t* bridge = game_world_bridge(proc);
    const auto* environment =
        bridge ? dynamic_cast<const ai_environment_t*>(entity_of(bridge->get(slot_ai_environment))) : nullptr;
    c_item_t* item = environment ? environment->animal_item(static_cast<u32>(animal)) : nullptr;
    auto* body = dynamic_cast<animal_t*>(static_cast<entity_base_t*>(cache_item_lock(item)));
    if (!body) {
        if (item) cache_item_unlock(item);
        error("no animal %d to bag", animal);
        return false;
    }
    const bool bagged = bag(animal, *body, result, hud);
    cache_item_unlock(item);
    return bagged;
}

// Bagging the locked animal: its values go to its result, then a slot takes it and its trophy
// goes to the profile.
bool level_ctrl_t::bag(i32 animal, const animal_t& body, animal_result_t* result, ghudhdl_t* hud)
{
    result->score = body.score;
    result->points_factor = body.points_factor;
    if (bonus_rows[goal_row_tagged_animal].kind == bonus_per_animal)
        if (u8* tag = award_byte(goal_row_tagged_animal, animal)) *tag = body.bonus_tag ? tag_points : 0;
    goal_slot_t* slot = take_slot(animal, body.species_index);
    if (!slot) {
        hud->message("@@g_lc_cantbag@@", -1.0f);
        return false;
    }
    result->state = 4;
    ++bag_count;
    if (!goals_accomplished && !slot_left()) {
        goals_accomplished = 1;
        hud->message("@@g_lc_accomplished@@", -1.0f);
        hud->set_timer(-1.0f);
        warn_distance = -1;
    }
    copy_trophy(body, *result);
    if (def_obj_t* hunter = profile_hunter())
        level_count_up(hunter, "total_bags");
    return true;
}

// The first empty slot of the species, else the first empty slot of any species, which then
// shows the species' full icon. Null when neither is left.
goal_slot_t* level_ctrl_t::take_slot(i32 animal, i32 species)
{
    goal_slot_t* taken = nullptr;
    for (goal_slot_t& slot : goal_slots)
        if (!taken && slot.filled_by == -1 && slot.species == species) taken = &slot;
    if (!taken) {
        for (goal_slot_t& slot : goal_slots)
            if (!taken && slot.filled_by == -1 && slot.species == -1) taken = &slot;
        if (taken) any_species_icon(species, taken);
    }
    if (taken) taken->filled_by = animal;
    return taken;
}

// The full icon of an "any species" slot becomes the species' "slot_full" of the game
// definitions; without them it keeps its own.
void level_ctrl_t::any_species_icon(i32 species, goal_slot_t* slot) const
{
    res_lock_t defs(game_defs_path, def_flags);
    const def_pool_t* pool = defs.data ? defs.get<def_pool_t>() : nullptr;
    const def_obj_t* all = pool ? pool->find("species") : nullptr;
    for (i32 i = 0; all && i < all->count(); ++i) {
        const def_obj_t* kind = all->get(i);
        if (kind->get_int("index", -1) != species) continue;
        if (const char* icon = kind->get_value("slot_full")) strncpy_term(slot->full_icon, icon, sizeof slot->full_icon);
        return;
    }
}

// Whether a used slot is still empty.
bool level_ctrl_t::slot_left() const
{
    for (const goal_slot_t& slot : goal_slots)
        if (slot.species != -2 && slot.filled_by == -1) return true;
    return false;
}

// The trophy record goes into the profile's "temp_trophies" as a new "trophy" after the others,
// with what the level adds to it. A profile without memory for it reports and keeps no trophy.
void level_ctrl_t::copy_trophy(const animal_t& body, const animal_result_t& result)
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* trophies = profile ? profile->get_object("temp_trophies") : nullptr;
    if (!trophies) return;
    def_obj_t* trophy = def_pool_t::new_object("trophy");
    if (!trophy) return;
    const def_obj_t* record = body.get_trophy_record();
    if ((record && !trophy->clone(record)) || !trophies->add_object(trophy)) {
        delete trophy;
        error("cannot keep the trophy of animal %d", body.env_index);
        return;
    }
    trophy->name = "trophy";   // the record's own name is the animal's
    const game_bridge_t* bridge = game_world_bridge(proc);
    (void)trophy->set_bool("cheated", bridge && (bridge->flags & bridge_flag_show_animals) != 0);
    const bool rare = host->sys_rand() < rare_pose_chance;
    (void)trophy->set_int("pose", rare ? rare_pose : static_cast<i32>(std::lround(2.0f * host->sys_rand())));
    char caption[caption_size];
    write_caption(caption, sizeof caption);
    (void)trophy->set_value("caption", caption);
    (void)trophy->set_int("num_this_hits", level_whole_count(result.hits));
}

void level_ctrl_t::write_caption(char* out, u32 size) const
{
    const def_obj_t* context = game_get_context();
    const caption_rule_t rule = caption_of(game_type);
    const char* values[] = {text_of(profile_hunter(), "name"), text_of(context, "area_name"),
                            text_of(context, "mission_name")};
    level_text_fill(rule.key, values, rule.mission ? 3 : 2, out, size);
}
