#include "rules/level/level_ctrl.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "rules/level/hunter_aim.h"
#include "rules/level/level_text.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr f32 yards_per_unit = 0.021872265f;
constexpr f32 sniper_more = 1.25f;             // x zero range: the sniper bonus grows by 5
constexpr f32 sniper_most = 1.5f;              // x zero range: by 10
constexpr f32 stealth_near = 15.0f;            // yards: the stealth bonus starts below
constexpr f32 stealth_nearer = 11.25f;         // yards: +5
constexpr f32 stealth_nearest = 7.5f;          // yards: +10
constexpr u8 bonus_points = 20;                // an award byte's points
constexpr u8 bonus_step = 5;                   // points a closer stealth or a longer sniper shot adds
constexpr u32 bonus_text_size = 512;
constexpr u32 hit_text_size = 1024;
constexpr const char* bonus_format = "%s<img src=%s><offset hshift=10>";

// A struck zone of the hunted animal, in the order the best zone is chosen: on equal values the
// earlier one stays.
struct zone_rule_t {
    u32 bit;
    level_goal_row_t row;
    const char* text;
    i32 code;
};
constexpr zone_rule_t zone_rules[] = {
    {hunt_zone_brain, goal_row_vitalhead, "@@g_lc_headshot@@", voice_hit_animal_head},
    {hunt_zone_head, goal_row_vitalhead, "@@g_lc_headshot@@", voice_hit_animal_head},
    {hunt_zone_heart, goal_row_vitalheart, "@@g_lc_heartshot@@", voice_hit_animal_heart},
    {hunt_zone_lungs, goal_row_vitallungs, "@@g_lc_lungsshot@@", voice_hit_animal_lung},
    {hunt_zone_spine, goal_row_vitalspine, "@@g_lc_spineshot@@", voice_hit_animal_spine},
};

// Shows the localised format of the key filled with one number.
void show_number(ghudhdl_t* hud, const char* key, i64 value)
{
    char number[24], text[bonus_text_size];
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value));
    const char* values[] = {number};
    level_text_fill(key, values, 1, text, sizeof text);
    hud->message(text, -1.0f);
}

}  // namespace

// ---- Shared steps ----------------------------------------------------------------------------------

// The HUD of the level, or null after reporting "::<operation> hud == NULL". The steps of every
// frame report a missing HUD once a level, not in each frame.
ghudhdl_t* level_ctrl_t::hud_for(const char* operation, bool every_frame)
{
    ghudhdl_t* hud = ghudhdl_of(game_world_bridge(proc));
    if (!hud && !(every_frame && hud_missing_told)) error("::%s hud == NULL", operation);
    if (!hud && every_frame) hud_missing_told = true;
    return hud;
}

def_obj_t* level_ctrl_t::profile_hunter()
{
    pprofile_t* profile = game_get_profile();
    return profile ? profile->get_hunter() : nullptr;
}

ghud_shot_stats_t level_ctrl_t::shot_stats() const
{
    const f32 accuracy = shots > 0 ? hits / static_cast<f32>(shots) : 0.0f;
    return {shots, accuracy, score, targets_appeared};
}

animal_result_t* level_ctrl_t::result_of(i32 animal)
{
    if (animal_results && animal >= 0 && animal < animal_count) return &animal_results[animal];
    error("no result for animal %d of %d", animal, animal_count);
    return nullptr;
}

// A bonus row's award byte for the animal: the animal's own in a per-animal row, the level's in
// a per-level row; null while the row is off.
u8* level_ctrl_t::award_byte(level_goal_row_t row, i32 animal) const
{
    u8* awards = bonus_awards[row];
    if (!awards) return nullptr;
    if (bonus_rows[row].kind == bonus_per_level) return awards;
    return animal >= 0 && animal < animal_count ? &awards[animal] : nullptr;
}

// Awards the row once: the byte takes its points and the row's icon joins the text. False when
// the row is off or the bonus was awarded before.
bool level_ctrl_t::award(level_goal_row_t row, i32 animal, u8 points, char* text, u32 size)
{
    u8* byte = award_byte(row, animal);
    if (!byte || *byte != 0) return false;
    *byte = points;
    char before[bonus_text_size];
    strncpy_term(before, text, sizeof before);
    (void)format_cut(text, size, bonus_format, before, level_goal_table[row].icon);
    return true;
}

// ---- Shots ------------------------------------------------------------------------------------------

void level_ctrl_t::eval_shot()
{
    ghudhdl_t* hud = hud_for("eval_shot");
    if (!hud) return;
    ++shots;
    shot_open = 1;
    hit_code = level_hit_none;
    minigame_hit_counted = 0;
    target_distance = 0.0f;
    target_points = 0;
    if (game_type == game_type_minigame) {
        hud->set_shot_stats(shot_stats());
        return;
    }
    if (game_type != game_type_test_range) {
        if (def_obj_t* hunter = profile_hunter())
            level_count_up(hunter, "total_shots");
    }
    take_zero_range();
}

// The zero range of what the avatar holds, in a level with animals: no zeroed weapon in the
// hands leaves the last one (none before the first, which means no sniper bonus).
void level_ctrl_t::take_zero_range()
{
    game_bridge_t* bridge = game_world_bridge(proc);
    if (!bridge || !bridge->get(slot_ai_environment)) return;
    c_item_t* avatar = bridge->get(slot_avatar);
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(avatar));
    if (!entity) return;
    const auto* aim = dynamic_cast<const hunter_aim_t*>(entity);
    const i32 yards = aim ? aim->held_zero_range() : 0;
    if (yards > 0) sniper_distance = static_cast<f32>(yards);
    cache_item_unlock(avatar);
}

void level_ctrl_t::end_shot()
{
    for (i32 i = 0; animal_results && i < animal_count; ++i) animal_results[i].hits = whole_hits(animal_results[i].hits);
    if (def_obj_t* hunter = profile_hunter())
        (void)hunter->set_int("total_hits", level_whole_count(hunter->get_real("total_hits", 0.0f)));
    const i32 event = hit_code == level_hit_none ? voice_miss : (close_shot ? voice_cheat : hit_code);
    if (hunter_voice) hunter_voice->say(event);
}

// ---- Hits on animals --------------------------------------------------------------------------------

void level_ctrl_t::eval_hit(f32 share, f32 distance, i32 animal, u32 zones, bool vital,
                            const f32 (&part_values)[hunt_part_count])
{
    ghudhdl_t* hud = hud_for("eval_hit");
    if (!hud) return;
    animal_result_t* result = result_of(animal);
    if (!result) return;
    result->hits += share;
    result->state = 1;
    hits += share;
    if (game_type != game_type_test_range && game_type != game_type_minigame) {
        if (def_obj_t* hunter = profile_hunter())
            (void)hunter->set_real("total_hits", hunter->get_real("total_hits", 0.0f) + share);
    }

    const f32 yards = distance * yards_per_unit;
    char bonus[bonus_text_size] = {};
    const char* zone = "";
    if (vital && yards > sniper_distance) {
        const u8 points = yards > sniper_most * sniper_distance   ? bonus_points + 2 * bonus_step
                          : yards > sniper_more * sniper_distance ? bonus_points + bonus_step
                                                                  : bonus_points;
        (void)award(goal_row_sniper, animal, points, bonus, sizeof bonus);
    }
    if (vital && yards < stealth_near) {
        const u8 points = yards < stealth_nearest  ? bonus_points + 2 * bonus_step
                          : yards < stealth_nearer ? bonus_points + bonus_step
                                                   : bonus_points;
        (void)award(goal_row_stealth, animal, points, bonus, sizeof bonus);
    }
    hit_code = vital ? voice_hit_animal_vitals : voice_hit_animal;
    if (vital) (void)award(goal_row_vitalhit, animal, bonus_points, bonus, sizeof bonus);

    // The zone bonuses count whatever the animal calls vital; the zone text and the hit code
    // follow the struck part of the greatest value.
    f32 best = -level_no_distance;
    for (const zone_rule_t& rule : zone_rules) {
        if (!(zones & rule.bit)) continue;
        (void)award(rule.row, animal, bonus_points, bonus, sizeof bonus);
        const f32 value = part_values[std::countr_zero(rule.bit)];
        if (value > best) {
            zone = rule.text;
            best = value;
            hit_code = rule.code;
        }
    }

    char text[hit_text_size];
    std::snprintf(text, sizeof text, "%s%s%s", bonus, bonus[0] ? "<br>" : "", zone);
    if (text[0]) hud->message(text, -1.0f);
}

void level_ctrl_t::animal_died(i32 animal, bool by_hunter)
{
    if (!hud_for("animal_died")) return;
    animal_result_t* result = result_of(animal);
    if (!result) return;
    if (!by_hunter) {
        result->state = 3;
        return;
    }
    result->state = 2;
    if (def_obj_t* hunter = profile_hunter())
        level_count_up(hunter, "total_kills");
    warn_distance = -1;   // the distance warning ends with the first kill
}

// ---- Range targets and mini games -------------------------------------------------------------------

void level_ctrl_t::eval_target_hit(f32 share, u32 points, f32 distance, f32 minimum)
{
    ghudhdl_t* hud = hud_for("eval_target_hit");
    if (!hud) return;
    hits += share;
    target_points = points;
    target_distance = distance * yards_per_unit;
    close_shot = target_distance < minimum ? 1 : 0;
    hit_code = voice_hit;
    if (points == 0 || game_type != game_type_test_range) return;
    show_number(hud, "@@g_lc_targethitscore@@", points);
}

void level_ctrl_t::target_appeared()
{
    ghudhdl_t* hud = hud_for("target_appeared");
    if (!hud) return;
    ++targets_appeared;
    hud->set_shot_stats(shot_stats());
}

void level_ctrl_t::eval_minigame_hit(i32 points, i32 multiplier, i32 time_units, const vec3& position, bool counts_as_hit)
{
    ghudhdl_t* hud = hud_for("eval_minigame_hit");
    if (!hud) return;
    // One hit per shot: a second target of the same shot scores but counts no hit.
    if (counts_as_hit && !minigame_hit_counted) {
        minigame_hit_counted = 1;
        hits += 1.0f;
        hit_code = voice_hit;
    }
    score += points * multiplier;
    hud->set_shot_stats(shot_stats());
    const f32 bonus = static_cast<f32>(time_units) * minigame_shot_time;
    time_left += bonus;
    show_score_label(position, points, multiplier, static_cast<i32>(std::trunc(bonus)));
}

void level_ctrl_t::mini_game_level_progression(i32 level)
{
    minigame_level = level;
    ghudhdl_t* hud = hud_for("mini_game_level_progression");
    if (!hud) return;
    show_number(hud, "@@g_lc_miniadvanced@@", level);
}

void level_ctrl_t::pause_minigame_clock(bool paused)
{
    minigame_clock_running = paused ? 0 : 1;
}
