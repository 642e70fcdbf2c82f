// The level controller's scores: the HUD's goal list, the final score screen of a hunt with its
// challenge or tournament record, the best five of a mini game and the floating score labels a
// mini-game hit raises.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "rules/level/hunter_aim.h"
#include "rules/level/level_ctrl.h"
#include "rules/level/level_text.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr u32 def_flags = 0xa00;               // resource flags of a definition file
constexpr u32 goal_row_size = 512;             // a goal row or text: 511 characters
constexpr u32 bonus_row_size = 256;            // a bonus row: 255 characters
constexpr u32 final_text_size = 2048;          // the final score line: 2047 characters
constexpr u32 number_size = 32;
constexpr i32 sharpshooter_points = 20;        // every shot fired bagged an animal
constexpr const char* joker_text = "@@g_lc_an_notbagged_any@@";
constexpr const char* highlight = "<color value=@@rgb_sbtn@@>";
constexpr const char* label_layout = "/ui/gscore3d.esc";
constexpr const char* label_group = "3d";
constexpr const char* label_name = "score";
constexpr u32 label_text_view = 1;
constexpr u32 label_text_size = 256;           // a label's text: 255 characters
constexpr u32 ui_name_bytes = 32;              // a window name, terminator included

// A null object and a missing key both come back as an empty string, so callers can hand the
// result straight to "%s" or to a name copy without a test of their own.
const char* text_of(const def_obj_t* object, const char* key)
{
    const char* value = object ? object->get_value(key) : nullptr;
    return value ? value : "";
}

// A null window, a window without a root and an unknown id all end as null. The helpers below
// build on this, so a layout that lacks a component is passed over silently.
ui_view_t* component(ui_window_t* window, u32 id)
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

void set_text(ui_window_t* window, u32 id, const char* text)
{
    ui_view_t* view = component(window, id);
    // The component is offered the string as "value" first, and as "text" when it refuses that, so
    // one helper serves both kinds of view.
    if (view && !view->set_value("value", text)) (void)view->set_value("text", text);
}

void show(ui_window_t* window, u32 id, bool on)
{
    if (ui_view_t* view = component(window, id)) view->show(on);
}

ui_list_t* list_of(ui_window_t* window, u32 id)
{
    // A component of another class gives null here, just as a missing one does, so callers test
    // the list before they use it.
    return dynamic_cast<ui_list_t*>(component(window, id));
}

void append_row(ui_list_t* list, const char* pml, u32 data)
{
    ui_list_item_t item;
    item.pml = pml;
    item.data = data;
    item.active = true;
    // The mask names the fields filled in above. A field added to the item needs its bit here as
    // well.
    item.mask = ui_item_pml | ui_item_active | ui_item_data;
    (void)list->insert_item(&item, list->item_count());
}

// A rounded per cent of hits over shots, 0 without a shot.
i32 accuracy_percent(f32 hits, i32 shots)
{
    // Rounds to the nearest whole: 3 hits in 7 shots are 42.86 and give 43. The test on shots also
    // keeps the division from a zero.
    return shots > 0 ? static_cast<i32>(std::lround(hits * 100.0f / static_cast<f32>(shots))) : 0;
}

}  // namespace

int minigame_score_compare(const void* a, const void* b)
{
    const auto* first = static_cast<const minigame_score_t*>(a);
    const auto* second = static_cast<const minigame_score_t*>(b);
    // A positive result puts a behind b: with 50 in a and 80 in b it returns 1, so the 80 comes
    // first. Comparing instead of subtracting keeps large scores from overflowing.
    if (second->score != first->score) return second->score > first->score ? 1 : -1;
    if (second->accuracy != first->accuracy) return second->accuracy > first->accuracy ? 1 : -1;
    return 0;
}

i32 goal_row_compare(const ui_list_t* list, u32 a, u32 b)
{
    ui_list_item_t first, second;
    // The mask is set before get_item because only the data field is wanted. A row that can't be
    // read counts as equal to the other.
    first.mask = second.mask = ui_item_data;
    if (!list->get_item(a, &first) || !list->get_item(b, &second)) return 0;
    return static_cast<i32>(first.data) - static_cast<i32>(second.data);
}

// ---- The goal list ------------------------------------------------------------------------------

void level_ctrl_t::fill_goal_list(ui_list_t* list) const
{
    if (!list) return;
    list->clear();
    char row[goal_row_size];
    for (const goal_slot_t& slot : goal_slots) {
        // Species -2 marks a slot that takes no part in the level. fill_goal_rows skips the same
        // slots, so the two must agree on this value.
        if (slot.species == -2) continue;
        std::snprintf(row, sizeof row, "%s|%s|%s", slot.empty_icon, slot.full_icon, slot.full_icon);
        // The data field carries the sort key: 1 for a slot with an animal in it, 0 for an open
        // one. goal_row_compare subtracts these, so its result stays between -1 and 1.
        append_row(list, row, slot.filled_by >= 0 ? 1 : 0);
    }
    list->sort(&goal_row_compare);
}

// ---- The final score ----------------------------------------------------------------------------

// The value a bonus row adds to the final score.
i32 level_ctrl_t::bonus_value(i32 row) const
{
    const u8* awards = bonus_awards[row];
    // A row without an award table is worth 0, which fill_bonus_rows takes as a reason to leave it
    // out.
    if (!awards) return 0;
    if (bonus_rows[row].kind == bonus_per_animal) {
        // Only the animals that fill the goal slots count.
        i32 sum = 0;
        // Each animal has its own award, indexed by its number. With slots filled by animals 0 and
        // 2 and awards 5, 3, 8 the row is worth 13. An open slot holds a negative number, so the
        // range test must come before the index.
        for (const goal_slot_t& slot : goal_slots)
            if (slot.filled_by >= 0 && slot.filled_by < animal_count) sum += awards[slot.filled_by];
        return sum;
    }
    if (bonus_rows[row].kind != bonus_per_level) return 0;
    // The time limit row pays its award once the goals are accomplished, and nothing before that.
    if (row == goal_row_timelimit) return goals_accomplished ? awards[0] : 0;
    if (row == goal_row_sharpshooter) {
        // With animals in the bag, the flat sharpshooter points need as many animals as shots: 3
        // animals with 3 shots pay 20, 3 animals with 4 shots pay 0.
        if (bag_count > 0) return bag_count == shots ? sharpshooter_points : 0;
        return awards[0];
    }
    return awards[0];
}

i32 level_ctrl_t::fill_bonus_rows(ui_window_t* window) const
{
    // The list may be absent: the rows are then not shown, but the total is still summed and
    // returned.
    ui_list_t* list = list_of(window, score_bonus_list_view);
    if (list) list->clear();
    i32 total = 0;
    char row[bonus_row_size];
    for (i32 r = 0; r < level_goal_row_count; ++r) {
        const i32 value = bonus_value(r);
        // Worthless rows are dropped. Awards are unsigned bytes, so what remains is positive and
        // the plus sign in the row text holds.
        if (value == 0) continue;
        total += value;
        std::snprintf(row, sizeof row, "%s|+%d", level_goal_table[r].icon, value);
        if (list) append_row(list, row, 0);
    }
    return total;
}

// The animal's trophy record, kept with the animal by the AI environment; null when the level
// has no such animal.
const def_obj_t* level_ctrl_t::trophy_record_of(i32 animal) const
{
    const game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* env_item = bridge ? bridge->get(slot_ai_environment) : nullptr;
    // The item's data is taken as the common entity base first, then dynamic_cast checks the real
    // class. An item of another class ends as null, like each earlier missing link in this chain.
    const auto* environment = env_item ? dynamic_cast<const ai_environment_t*>(static_cast<entity_base_t*>(env_item->data)) : nullptr;
    c_item_t* item = environment ? environment->animal_item(static_cast<u32>(animal)) : nullptr;
    const auto* body = item ? dynamic_cast<const animal_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    return body ? body->get_trophy_record() : nullptr;
}

void level_ctrl_t::goal_text(const goal_slot_t& slot, char* out, u32 size) const
{
    // Starts empty so that a species the definitions don't list leaves an empty text rather than
    // old buffer content, as fill_goal_rows reuses one buffer for several texts.
    out[0] = '\0';
    if (slot.filled_by >= 0 && slot.filled_by < animal_count && animal_results) {
        const animal_result_t& result = animal_results[slot.filled_by];
        const def_obj_t* record = trophy_record_of(slot.filled_by);
        char score_text[number_size], points_text[number_size];
        // Reals travel as text because level_text_fill parses them back and writes them with the
        // decimals the translation asks for: "12.500000" under "%.1f" becomes 12.5.
        std::snprintf(score_text, sizeof score_text, "%f", static_cast<f64>(result.score));
        std::snprintf(points_text, sizeof points_text, "%f", static_cast<f64>(level_trophy_points(result.points_factor)));
        const char* values[] = {text_of(record, "species_name"), text_of(record, "type_name"), score_text, points_text};
        // Game type 1 uses a text of its own and passes three values, holding back the trophy
        // points. The order of the values must match the order of the conversions in the
        // translation.
        level_text_fill(game_type == 1 ? "@@g_lc_an_yesbagged_fh@@" : "@@g_lc_an_yesbagged@@", values,
                        game_type == 1 ? 3 : 4, out, size);
        return;
    }
    // Species -1 is a joker slot that names no species, so it gets a fixed text and needs no
    // lookup.
    if (slot.species == -1) {
        level_text_fill(joker_text, nullptr, 0, out, size);
        return;
    }
    // The definitions stay locked until this function returns. The name found in them is written
    // into out before that, so no pointer into the file is handed on.
    res_lock_t defs(game_defs_path, def_flags);
    const def_pool_t* pool = defs.data ? defs.get<def_pool_t>() : nullptr;
    const def_obj_t* all = pool ? pool->find("species") : nullptr;
    for (i32 i = 0; all && i < all->count(); ++i) {
        const def_obj_t* kind = all->get(i);
        // An entry without an index reads as -1, which can't match here because the joker slot has
        // already returned.
        if (kind->get_int("index", -1) != slot.species) continue;
        const char* values[] = {text_of(kind, "name")};
        level_text_fill("@@g_lc_an_notbagged4@@", values, 1, out, size);
        return;
    }
}

void level_ctrl_t::fill_goal_rows(ui_window_t* window) const
{
    char text[goal_row_size];
    u32 k = 0;
    for (const goal_slot_t& slot : goal_slots) {
        if (slot.species == -2) continue;
        // Component ids follow from k: the first shown goal uses group 100, icons 110 and text
        // 120, the second 200, 210 and 220. k advances for shown slots alone, so skipped ones
        // leave no gap.
        show(window, score_goal_group_view * (k + 1), true);
        // Unlike the HUD list, all three columns get the same icon, because on the score screen
        // the slot's state is settled.
        const char* icon = slot.filled_by >= 0 ? slot.full_icon : slot.empty_icon;
        std::snprintf(text, sizeof text, "%s|%s|%s", icon, icon, icon);
        set_text(window, score_goal_group_view * k + score_goal_icons_view, text);
        goal_text(slot, text, sizeof text);
        set_text(window, score_goal_group_view * k + score_goal_text_view, text);
        ++k;
    }
}

// Bagged animals keep the factor they were bagged with; a killed one is asked for its own.
f32 level_ctrl_t::points_factor_of(i32 animal) const
{
    // Neither the array nor the index is tested here; count_trophy_points does both before it
    // calls.
    const animal_result_t& result = animal_results[animal];
    if (result.state == 4) return result.points_factor;
    const def_obj_t* record = trophy_record_of(animal);
    // If the animal or its record can't be found, or the record has no factor, the factor in the
    // level's results stands in.
    return record ? record->get_real("points_factor", result.points_factor) : result.points_factor;
}

void level_ctrl_t::count_trophy_points(f32* gained, f32* penalty) const
{
    *gained = 0.0f;
    *penalty = 0.0f;
    // State 4 is a bagged animal and adds to the gain, state 2 a killed one and adds to the
    // penalty; other states count for neither. Points are rounded up per animal before they are
    // summed: a factor of 0.5 gives 62.5, so 63, and two such animals give 126.
    for (i32 i = 0; animal_results && i < animal_count; ++i) {
        if (animal_results[i].state == 4) *gained += level_trophy_points(points_factor_of(i));
        else if (animal_results[i].state == 2) *penalty += level_trophy_points(points_factor_of(i));
    }
}

i32 level_ctrl_t::final_score(f32* penalty) const
{
    i32 bonus = 0;
    for (i32 r = 0; r < level_goal_row_count; ++r) bonus += bonus_value(r);
    f32 gained = 0.0f;
    count_trophy_points(&gained, penalty);
    // The score can't drop below 0, but the penalty is handed back uncut: a bonus of 20, a gain of
    // 63 and a penalty of 100 make -17, which is kept as 0 while the window still shows 100.
    const i32 total = bonus + static_cast<i32>(std::trunc(gained)) - static_cast<i32>(std::trunc(*penalty));
    return total > 0 ? total : 0;
}

// A challenge keeps its result in the profile, a tournament its score file.
void level_ctrl_t::keep_result(i32 final) const
{
    // Other game types store nothing here. A challenge needs both profile and context; a
    // tournament needs just the context, and without a profile its score is saved with null
    // trophies.
    const def_obj_t* context = game_get_context();
    pprofile_t* profile = game_get_profile();
    if (game_type == 2 && profile && context) {
        (void)profile->record_challenge(context->get_int("tier_id", 0), context->get_int("chlg_id", 0), final);
    } else if (game_type == 4 && context) {
        const def_obj_t* trophies = profile ? profile->get_object("temp_trophies") : nullptr;
        (void)mtournamentshdl_t::save_score(text_of(context, "tournament"), final, trophies);
    }
}

// Every trophy of the hunt learns the level's shots and whole hits; the profile is saved.
void level_ctrl_t::stamp_trophies() const
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* trophies = profile ? profile->get_object("temp_trophies") : nullptr;
    // Without a trophy list there is nothing to stamp, and this function then leaves the profile
    // unsaved.
    if (!trophies) return;
    f32 all_hits = 0.0f;
    // Hits are made whole per animal before the sum, so fractions of different animals don't add
    // up to an extra hit.
    for (i32 i = 0; animal_results && i < animal_count; ++i) all_hits += whole_hits(animal_results[i].hits);
    for (i32 i = 0; i < trophies->count(); ++i) {
        def_obj_t* trophy = trophies->get(i);
        // The list can hold other objects too, so entries are picked by name. Each trophy gets the
        // same totals, those of the level and not of its own animal.
        if (std::strcmp(trophy->get_name(), "trophy") != 0) continue;
        (void)trophy->set_int("num_all_shots", shots);
        (void)trophy->set_int("num_all_hits", static_cast<i32>(all_hits));
    }
    (void)profile->save();
}

void level_ctrl_t::fill_final_score(ui_window_t* window)
{
    (void)fill_bonus_rows(window);
    // This call does more than fill the window: further down it stores the result and saves the
    // profile, so each call does that again.
    fill_goal_rows(window);
    char number[number_size];
    std::snprintf(number, sizeof number, "%d", shots);
    set_text(window, score_shots_view, number);
    std::snprintf(number, sizeof number, "%d%%", accuracy_percent(hits, shots));
    set_text(window, score_accuracy_view, number);

    f32 penalty = 0.0f;
    // Must run before the penalty is tested below, since it is what fills it in.
    const i32 final = final_score(&penalty);
    keep_result(final);

    char text[final_text_size];
    // The score is passed as a real, 83 as "83.000000". The translation must take it with "%f" or
    // "%.<n>f"; a "%d" would copy the text with its decimals.
    std::snprintf(number, sizeof number, "%f", static_cast<f64>(final));
    const char* final_values[] = {number};
    level_text_fill("@@g_lc_finalscore@@", final_values, 1, text, sizeof text);
    set_text(window, score_final_view, text);
    if (penalty > 0.0f) {
        std::snprintf(number, sizeof number, "%f", static_cast<f64>(penalty));
        const char* penalty_values[] = {number};
        level_text_fill("@@g_lc_penalty@@", penalty_values, 1, text, sizeof text);
        set_text(window, score_penalty_view, text);
    }
    // The value and its label are switched together on each call, so a window without a penalty
    // shows neither.
    show(window, score_penalty_view, penalty > 0.0f);
    show(window, score_penalty_label_view, penalty > 0.0f);
    stamp_trophies();
}

void level_ctrl_t::show_mission_summary(c_item_t* window_item)
{
    def_obj_t* context = game_get_context();
    const def_obj_t* last = context ? context->find("last_mission", -1, false) : nullptr;
    // The summary is shown just when the context holds a last mission; otherwise the window is
    // left untouched.
    if (last) mmissionshdl_t::show_summary(window_item, nullptr, last);
}

// ---- The mini game's best five ------------------------------------------------------------------

// The "short" name of what the avatar holds; empty without an avatar or an item in his hands.
const char* level_ctrl_t::held_short_name() const
{
    const hunter_aim_t* hands = avatar_hands();
    const char* name = hands ? hands->held_short_name() : nullptr;
    return name ? name : "";
}

void level_ctrl_t::fill_minigame_score(ui_window_t* window)
{
    // The run is zeroed first because it is later compared byte by byte with the recorded one, and
    // leftover bytes behind a short name would make equal runs differ.
    minigame_score_t run{};
    const def_obj_t* hunter = profile_hunter();
    strncpy_term(run.name, text_of(hunter, "name"), sizeof run.name);
    run.score = score;
    // At least one shot is assumed, so a run without a shot divides by 1.
    const f32 fired = static_cast<f32>(shots > 1 ? shots : 1);
    // The kept accuracy is cut, not rounded: 2 hits in 3 shots are stored as 66, while the
    // accuracy view below shows 67.
    run.accuracy = static_cast<i32>(std::trunc(hits / fired * 100.0f));
    run.level = minigame_level;
    strncpy_term(run.weapon, held_short_name(), sizeof run.weapon);

    const def_obj_t* context = game_get_context();
    sprofile_t* scores = game_get_score_profile();
    const i32 game = context ? context->get_int("minigame_type", 0) : 0;
    // A score window shown again for the same run shows the rank the run took the first time.
    if (!run_recorded || std::memcmp(&run, &recorded_run, sizeof run) != 0) {
        // Ranks count from 0. A run without points, or without a score profile, gets -1, which
        // matches no row of the list and picks one of the two texts without a rank.
        recorded_rank = run.score > 0 && scores ? scores->add_score(game, &run, sizeof run, &minigame_score_compare) : -1;
        recorded_run = run;
        run_recorded = true;
    }
    const i32 rank = recorded_rank;

    if (ui_list_t* list = list_of(window, miniscore_list_view)) {
        list->clear();
        char row[goal_row_size];
        for (i32 i = 0; i < score_table_size; ++i) {
            minigame_score_t kept{};
            if (scores && scores->get_score(game, i, &kept, sizeof kept)) {
                // The entry comes from stored bytes, so both strings are closed by force before
                // "%s" reads them.
                kept.name[sizeof kept.name - 1] = '\0';
                kept.weapon[sizeof kept.weapon - 1] = '\0';
                std::snprintf(row, sizeof row, "%s%d.|%s|%d|%d|%d|%s", i == rank ? highlight : "", i + 1, kept.name,
                              kept.level, kept.score, kept.accuracy, kept.weapon);
            } else {
                // An unused place still gets a row with the same six columns, so the table keeps
                // its length.
                std::snprintf(row, sizeof row, "%d.|...|...|...|...|...", i + 1);
            }
            append_row(list, row, 0);
        }
    }
    char number[number_size];
    std::snprintf(number, sizeof number, "%d%%", static_cast<i32>(std::lround(hits / fired * 100.0f)));
    set_text(window, miniscore_accuracy_view, number);
    char text[final_text_size];
    char score_text[number_size], rank_text[number_size];
    std::snprintf(score_text, sizeof score_text, "%d", score);
    std::snprintf(rank_text, sizeof rank_text, "%d", rank + 1);
    const char* values[] = {score_text, rank_text};
    // A run without points is never kept, so it is told apart from one that the table's five beat.
    const char* result = rank >= 0 ? "@@g_lc_miniscoreyes@@" : score > 0 ? "@@g_lc_miniscoreno@@" : "@@g_lc_miniscorezero@@";
    // The rank is passed only when there is one; for -1 its text would read 0.
    level_text_fill(result, values, rank >= 0 ? 2 : 1, text, sizeof text);
    set_text(window, miniscore_result_view, text);
}

// ---- Floating score labels ----------------------------------------------------------------------

// The dead labels wait at the tail: the last one is taken again with its window, so a long mini
// game keeps as many windows as labels were ever alive at once.
void level_ctrl_t::show_score_label(const vec3& position, i32 points, i32 multiplier, i32 time_bonus)
{
    auto* label = static_cast<score_label_t*>(score_labels.last());
    // A negative life marks a dead label. Moving the reused one to the front keeps it away from
    // the tail, where the next call looks; if the last label is still alive, a new one is added in
    // front.
    if (label && label->life < 0.0f) score_labels.move_first(label);
    else label = static_cast<score_label_t*>(score_labels.prepend());
    if (!label) {
        error("no memory for a score label");
        return;
    }
    game_bridge_t* bridge = game_world_bridge(proc);
    // A reused label still has its window and skips this. When the insertion fails the item stays
    // null, so a later use of the label tries again.
    if (!label->item && bridge) {
        // Window names are unique in their group: the labels after the first are numbered.
        char name[ui_name_bytes];
        std::snprintf(name, sizeof name, "%s", label_name);
        // Tries "score", then "score2", "score3" and so on until no window of the group answers to
        // the name.
        for (u32 n = 2; ui_wget(label_group, name); ++n) std::snprintf(name, sizeof name, "%s%u", label_name, n);
        c_item_t* window = bridge->insert_window(label_group, name, ui_layer_3d, label_layout, ui_show_world);
        if (window) {
            // The label takes its own reference, so the window stays valid for as long as the
            // label points to it.
            host->ci_inc_refs(window);
            label->item = window;
        }
    }
    // A full life brings a reused label back among the living, so the next call won't take it
    // while it is still showing.
    label->life = 1.0f;
    label->position = position;
    label->scale = 1.0f;
    vec3 avatar;
    const auto* hunter = bridge ? dynamic_cast<const object_e*>(static_cast<entity_base_t*>(
                                      bridge->get(slot_avatar) ? bridge->get(slot_avatar)->data : nullptr))
                                : nullptr;
    if (hunter) {
        avatar = hunter->position - position;
        const f32 distance = std::sqrt(avatar.x * avatar.x + avatar.y * avatar.y + avatar.z * avatar.z);
        // Beyond the near distance the scale grows in step with the distance, to offset the
        // shrinking of a far label. Nearer ones, and all labels when no avatar is found, keep
        // scale 1.
        if (distance > level_label_near) label->scale = distance * level_label_growth;
    }
    ui_window_t* window = ui_window_of(label->item);
    if (!window) return;   // the layout could not be loaded (reported by the window system)
    char multiplier_text[number_size], points_text[number_size], bonus_text[number_size];
    std::snprintf(multiplier_text, sizeof multiplier_text, "%d", multiplier);
    std::snprintf(points_text, sizeof points_text, "%d", points);
    // The sign carries the minus, so the bonus is written without one.
    std::snprintf(bonus_text, sizeof bonus_text, "%lld", std::llabs(static_cast<long long>(time_bonus)));
    const char* values[] = {multiplier_text, points_text, time_bonus >= 0 ? "\\g+" : "\\r-", bonus_text};
    char text[label_text_size];
    // The sign is a value of its own, so the translation needs four conversions in this order:
    // multiplier, points, sign, bonus.
    level_text_fill("@@g_lc_miniscore@@", values, 4, text, sizeof text);
    set_text(window, label_text_view, text);
}
