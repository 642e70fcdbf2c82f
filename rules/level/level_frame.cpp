// The level controller's frame: a mini game's time budget and its floating score labels; a
// hunt's clock, one checkpoint a frame, the time-limit award, the once-a-second distance warning
// and scenic music, and the end of the day's hunt. Its draw puts the live score labels into the
// world and keeps the usable things in order, telling the HUD which one the hunter's use reaches.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "rules/level/level_ctrl.h"
#include "rules/level/level_text.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/ui_world.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr u32 checkpoint_text_size = 1024;
constexpr u32 warning_text_size = 512;
constexpr u8 checkpoint_points = 5;            // the checkpoint award grows by this per checkpoint
constexpr u8 timelimit_points = 20;            // the goals done within the limit
constexpr u8 timelimit_half_points = 10;       // ... within half of it, on top
constexpr u8 timelimit_quarter_points = 5;     // ... within three quarters of it, on top
constexpr i32 day_over_buttons = 4;            // Yes and No
constexpr u32 label_white = 0x00ffffffu;       // a label's colour below its alpha

entity_base_t* entity_in(c_item_t* item)
{
    return item ? static_cast<entity_base_t*>(item->data) : nullptr;
}

// The position of the bridge's avatar; false without one.
bool avatar_position(const game_bridge_t* bridge, vec3* out)
{
    const auto* avatar = bridge ? dynamic_cast<const object_e*>(entity_in(bridge->get(slot_avatar))) : nullptr;
    if (!avatar) return false;
    *out = avatar->position;
    return true;
}

// Scenic music plays unless the console variable says "0"; a host without it keeps it on.
bool scenic_music_on()
{
    const cvar_t* variable = host->cvar_get ? host->cvar_get("g_scenic_music") : nullptr;
    const char* value = variable ? cvar_t::get_value(variable) : nullptr;
    return !value || std::strcmp(value, "0") != 0;
}

}  // namespace

void level_ctrl_t::handler()
{
    object_e::handler();
    game_world_t* world = game_world_of(proc);
    run_frame(world ? world->frame_time() : 0.0f);
}

void level_ctrl_t::run_frame(f32 dt)
{
    if (game_type == game_type_minigame) {
        if (!minigame_frame(dt)) return;
    } else if (!hunt_frame(dt)) {
        return;
    }
    (void)end_of_day();
}

// ---- The mini game ------------------------------------------------------------------------------

bool level_ctrl_t::minigame_frame(f32 dt)
{
    if (minigame_clock_running) time_left -= dt;
    ghudhdl_t* hud = hud_for("handler-minigame", true);
    if (!hud) return false;
    time_left = std::max(time_left, 0.0f);
    hud->set_timer(time_left);
    // Every frame while the budget stays spent: the HUD keeps one score screen open.
    if (time_left == 0.0f) hud->open_score(false, true);
    age_score_labels(dt);
    return true;
}

// The live labels lead the list: each fades and rises; one that dies goes to the tail, where the
// dead ones wait to be taken again.
void level_ctrl_t::age_score_labels(f32 dt)
{
    for (void* at = score_labels.first(); at;) {
        auto* label = static_cast<score_label_t*>(at);
        if (label->life < 0.0f) break;
        at = score_labels.next(at);
        label->life -= level_label_fade * dt;
        if (label->life < 0.0f) score_labels.move_before(label, nullptr);
        else label->position.y += level_label_rise * dt;
    }
}

// ---- The hunt -----------------------------------------------------------------------------------

bool level_ctrl_t::hunt_frame(f32 dt)
{
    time_left += dt;
    if (!check_checkpoint()) return false;
    if (!time_limit_award()) return false;
    once_a_second(dt);
    return true;
}

// One checkpoint a frame, in turn, so that a level of n checkpoints tests each every n-th frame.
bool level_ctrl_t::check_checkpoint()
{
    u8* award = bonus_awards[goal_row_checkpoint];
    if (checkpoint_count == 0 || !checkpoints || !award) return true;
    ghudhdl_t* hud = hud_for("handler-checkpoints", true);
    if (!hud) return false;
    if (next_checkpoint >= checkpoint_count) next_checkpoint = 0;
    checkpoint_t& c = checkpoints[next_checkpoint];
    vec3 at;
    if (!c.reached && avatar_position(game_world_bridge(proc), &at) && vec3_dist_sq(at, c.position) < c.radius_sq) {
        char text[checkpoint_text_size];
        std::snprintf(text, sizeof text, "%s<br><img src=%s>", c.message, level_goal_table[goal_row_checkpoint].icon);
        hud->message(text, -1.0f);
        c.reached = 1;
        // The byte holds at most 255: fifty-one scoring checkpoints fill it.
        if (!c.no_score) *award = static_cast<u8>(std::min<u32>(*award + checkpoint_points, 255u));
    }
    next_checkpoint = (next_checkpoint + 1) % checkpoint_count;
    return true;
}

// The award is rewritten every frame until the goals are done, so it keeps the value of the
// frame in which they were.
bool level_ctrl_t::time_limit_award()
{
    u8* award = bonus_awards[goal_row_timelimit];
    if (goals_accomplished || bonus_rows[goal_row_timelimit].kind == bonus_off || !award) return true;
    ghudhdl_t* hud = hud_for("handler-timer", true);
    if (!hud) return false;
    const f32 limit = static_cast<f32>(bonus_rows[goal_row_timelimit].param);
    hud->set_timer(limit - time_left);
    u8 points = 0;
    if (limit > time_left) {
        points = timelimit_points;
        if (0.5f * limit > time_left) points += timelimit_half_points;
        else if (0.75f * limit > time_left) points += timelimit_quarter_points;
    }
    *award = points;
    return true;
}

// Once a second, while there is a warning to give or music to start: the animals are measured
// against the avatar, in index order.
void level_ctrl_t::once_a_second(f32 dt)
{
    second_timer -= dt;
    const bool scenic = scenic_music_on();
    if (second_timer >= 0.0f || (warn_distance <= 0 && !scenic)) return;
    second_timer = 1.0f;
    game_bridge_t* bridge = game_world_bridge(proc);
    const auto* environment =
        bridge ? dynamic_cast<const ai_environment_t*>(entity_in(bridge->get(slot_ai_environment))) : nullptr;
    // A level without animals (or without the hunter to measure from) has none within the warning.
    vec3 at;
    const u32 animals = environment && avatar_position(bridge, &at) ? environment->animal_count : 0;
    const f32 warn_units = static_cast<f32>(warn_distance) * level_units_per_yard;
    bool within_warning = false;
    bool wanted = false;
    for (u32 i = 0; i < animals; ++i) {
        c_item_t* item = environment->animal_item(i);
        const auto* animal = dynamic_cast<const animal_t*>(static_cast<entity_base_t*>(cache_item_lock(item)));
        if (!animal) {
            if (item) cache_item_unlock(item);
            continue;
        }
        const f32 d2 = vec3_dist_sq(at, animal->position);
        const i32 species = animal->species_index;
        cache_item_unlock(item);
        if (d2 < warn_units * warn_units) within_warning = true;
        if (d2 >= level_wanted_near_sq) continue;
        bool asked = false;
        for (const goal_slot_t& slot : goal_slots)
            if (slot.species == species && slot.filled_by < 0) asked = true;
        if (!asked) continue;
        wanted = true;
        if (warn_distance <= 0 || within_warning) break;
    }
    if (warn_distance > 0 && !within_warning) {
        if (ghudhdl_t* hud = ghudhdl_of(bridge)) {
            char yards[24], text[warning_text_size];
            std::snprintf(yards, sizeof yards, "%d", warn_distance);
            const char* values[] = {yards};
            level_text_fill("@@g_lc_distfailed@@", values, 1, text, sizeof text);
            hud->message(text, -1.0f);
            warn_distance = 0;   // the warning is given once
        }
    }
    if (!wanted_near && wanted && scenic && bridge && bridge->scenic_music) {
        const intptr_t sound = bridge->music[0];   // the target is sighted
        if (sound && !host->snd_playing(sound)) (void)host->snd_play(sound);
    }
    wanted_near = wanted ? 1 : 0;
}

// The hunt asks once, after 21 o'clock of game time, whether the day is over; Yes starts the
// mission again, No shows the full score. Like every other question the box leaves the world
// running (freeze 0): the score window No opens freezes it itself.
bool level_ctrl_t::end_of_day()
{
    if (!day_over_asked) {
        game_bridge_t* bridge = game_world_bridge(proc);
        const auto* environment =
            bridge ? dynamic_cast<const env_processor_t*>(entity_in(bridge->get(slot_environment))) : nullptr;
        if (environment && environment->time_of_day * (1.0f / 3600.0f) > level_day_over_hour) {
            game_messagebox("@@g_lc_huntovercaption@@", "@@g_lc_huntoverquestion@@", day_over_buttons, 1, 0);
            day_over_asked = 1;
        }
    }
    if (!day_over_asked) return true;
    const u32 answer = game_messagebox_result();
    if (answer & box_first) {
        (void)restart_last_mission();
        return false;
    }
    if (answer & box_second) {
        if (ghudhdl_t* hud = hud_for("handler-dayover")) hud->open_score(true, false);
    }
    return true;
}

// ---- Drawing ------------------------------------------------------------------------------------

void level_ctrl_t::draw()
{
    object_e::draw();
    if (game_type == game_type_minigame) draw_score_labels();
    if (map_objects.empty()) return;
    game_bridge_t* bridge = game_world_bridge(proc);
    if (!bridge || !bridge->get_hud(false)) {
        if (!hud_missing_told) error("::draw hud == NULL");
        hud_missing_told = true;
        return;
    }
    const auto* first = static_cast<const map_object_t*>(map_objects.first());
    const bool usable = first->priority >= 0.0f;
    tell_best_usable(usable ? first->item : nullptr, usable ? first->user : -1);
}

// The live labels, each a 3D window facing along the world's z axis, fading with its life.
void level_ctrl_t::draw_score_labels()
{
    game_world_t* world = game_world_of(proc);
    ui_world_queue_t* queue = world ? world->window_queue() : nullptr;
    for (void* at = score_labels.first(); at; at = score_labels.next(at)) {
        const auto* label = static_cast<const score_label_t*>(at);
        if (label->life < 0.0f) break;
        if (!label->item) continue;
        (void)ui_wadvance3d(label->item);
        if (!queue) continue;
        const u32 alpha = static_cast<u32>(std::lround(std::min(label->life, 1.0f) * 255.0f));
        const vec3 across(level_label_width * label->scale, 0.0f, 0.0f);
        const vec3 up(0.0f, level_label_height * label->scale, 0.0f);
        (void)ui_wdraw3d(label->item, queue, label->position, across, up, true, label_white | (alpha << 24));
    }
}

// The map objects are asked and ordered afresh; the HUD hears of the first only when it is no
// longer the one it was (item or flag word), or that nothing is usable.
void level_ctrl_t::tell_best_usable(c_item_t* before, i32 before_user)
{
    refresh_map_objects();
    ghudhdl_t* hud = ghudhdl_of(game_world_bridge(proc));
    if (!hud) return;
    const auto* first = static_cast<const map_object_t*>(map_objects.first());
    if (!first || first->priority < 0.0f) {
        hud->update_level_views(-1);
        return;
    }
    if (first->item != before || first->user != before_user) hud->update_level_views(first->hint);
}
