/*
 * Lists the tiers and their challenges, shows the summary and gear of the selected one and starts
 * it with a console command. Selections drive the screen: selecting a tier fills the challenge
 * list, which selects its first challenge, which loads that mission's gear and summary. Code and
 * player selections both arrive through handle. The selected tier, challenge and path are kept for
 * start, and the last choice is also written to the profile. A visit to a gear screen sets
 * returning, so that the next show leaves the lists and the gear alone.
 */
#include "ui/menus/modes/mchallengeshdl.h"

#include <algorithm>
#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/menus/gear/gear_readers.h"
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/gear/meq_itemshdl.h"
#include "ui/menus/gear/meq_weaponshdl.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/modes/mmissionshdl.h"

namespace {

constexpr u32 def_flags = 0xa00;                      // mapping flags of .def resources
constexpr const char* unnamed_mission = "@@g_mu_unnamed@@";
constexpr const char* profile_object = "challenges";  // the hunter profile's object of this screen

void append_row(ui_list_t* list, const char* pml, const char* text)
{
    ui_list_item_t item;
    item.pml = pml;
    item.text = text;
    // The mask names the two fields filled in here; inserting at item_count puts the row at the
    // end.
    item.mask = ui_item_pml | ui_item_text;
    (void)list->insert_item(&item, list->item_count());
}

// Null without a profile, in which case the screen still works but remembers no tier or mission.
def_obj_t* profile_challenges()
{
    pprofile_t* profile = game_get_profile();
    return profile ? profile->get_object(profile_object) : nullptr;
}

}  // namespace

mchallengeshdl_t::mchallengeshdl_t() = default;

ui_view_t* mchallengeshdl_t::view_of(u32 id) const
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

// Also null when the view exists but is not a list, so callers need only one test.
ui_list_t* mchallengeshdl_t::list_of(u32 id) const
{
    return dynamic_cast<ui_list_t*>(view_of(id));
}

void mchallengeshdl_t::set_text(u32 id, const char* text) const
{
    if (ui_view_t* view = view_of(id)) (void)view->set_value("value", text);
}

// The selection still reaches handle as an item selection, and on_wshow relies on that: the
// challenge list is filled by the time this returns.
void mchallengeshdl_t::select_quietly(u32 list_id, i32 index)
{
    (void)select_muted(list_of(list_id), index);
}

void mchallengeshdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(challenges_start_view);
    (void)set_close_id(challenges_back_view);
    // A new window has empty lists, so a flag left from an earlier one must not make on_wshow skip
    // filling them.
    returning = false;
    restore_tier = false;
    // Held for the screen's life, so that each visit finds both files resident.
    if (!game_defs) game_defs = host->mm_map(game_defs_path, def_flags);
    // The null tests keep a reference already held from being overwritten by a second mapping.
    if (!challenge_defs) challenge_defs = host->mm_map(challenges_path, def_flags);
    selected_tier = 0;
    selected_challenge = 0;
}

void mchallengeshdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    // Gives up the references taken in on_wcreate, which maps the files again for the next window.
    item_ref_reset(&game_defs);
    item_ref_reset(&challenge_defs);
}

// Returns the number of tiers found, up to profile_max_tiers, even when the list view is missing.
// The caller checks the remembered tier against that number.
i32 mchallengeshdl_t::list_tiers()
{
    ui_list_t* list = list_of(challenges_tier_list_view);
    if (list) list->clear();
    res_lock_t defs(challenge_defs);
    const def_pool_t* tiers = defs.get<def_pool_t>();
    if (!tiers) {
        error("[mchallengeshdl_t] cannot read %s", challenges_path);
        return 0;
    }
    const pprofile_t* profile = game_get_profile();
    i32 count = 0;
    for (; count < profile_max_tiers; ++count) {
        // Tiers are found by index, so the first gap ends the list.
        const def_obj_t* tier = tiers->find("tier", count);
        if (!tier) break;
        const char* name = tier->get_dvalue("name", "");
        char pml[challenges_text_size];
        // Rows count from 1 while tiers count from 0: tier 0 is shown as "1", followed by its
        // medal mark-up if there is any.
        std::snprintf(pml, sizeof pml, "%d%s", count + 1, profile ? profile->tier_award_image(count) : "");
        // The hint names the points still missing to the next medal; a tier with gold, or one
        // still closed, is hinted by its name alone.
        char hint[challenges_text_size];
        // Holds text only after next_award has succeeded, so nothing but that branch may read it.
        char image[challenges_text_size];
        i32 points = 0;
        if (profile && profile->tier_open(count) && profile->next_award(count, &points, image, sizeof image))
            (void)checked_format(hint, sizeof hint, "@@g_cg_tiernextmedal@@", {name, points, image});
        else
            strncpy_term(hint, name, sizeof hint);
        if (list) append_row(list, pml, hint);
    }
    return count;
}

void mchallengeshdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // Back from a gear screen only the summaries are redrawn. Going through the selections again
    // would run select_challenge, which takes the gear from the mission file and would drop what
    // the player has just chosen.
    if (returning) {
        returning = false;
        mmissionshdl_t::show_gear_summary(window_item);
        if (selected_path[0]) {
            res_lock_t mission(selected_path, def_flags);
            res_lock_t defs(game_defs);
            if (mission.get<def_pool_t>() && defs.get<def_pool_t>())
                mmissionshdl_t::show_summary(window_item, defs.get<def_pool_t>(), mission.get<def_pool_t>());
        }
        return;
    }
    const i32 tiers = list_tiers();
    mmissionshdl_t::clear_summary(window_item);
    // An empty path makes start do nothing until a challenge is selected.
    selected_path[0] = '\0';
    // Read before the tier is selected: filling the tier selects its first challenge, which is
    // remembered in the profile as the player's choice.
    const def_obj_t* remembered = profile_challenges();
    const i32 last_mission = remembered ? remembered->get_int("last_mission", 0) : 0;
    i32 last_tier = remembered ? remembered->get_int("last_tier", 0) : 0;
    // A remembered tier that is gone from the list, or closed to this hunter, gives way to the
    // first, which is always open: the screen never opens on the closed-tier notice.
    const pprofile_t* profile = game_get_profile();
    if (last_tier < 0 || last_tier >= tiers || (profile && !profile->tier_open(last_tier))) last_tier = 0;
    // Emptied here because without any tier no selection below would do it.
    if (ui_list_t* challenges = list_of(challenges_list_view)) challenges->clear();
    if (tiers > 0) {
        select_quietly(challenges_tier_list_view, last_tier);
        const ui_list_t* challenges = list_of(challenges_list_view);
        const i32 count = challenges ? static_cast<i32>(challenges->item_count()) : 0;
        // The limit covers a list that has become shorter: a remembered 7 among 5 challenges
        // selects 4. The count must be above 0, as clamp needs an upper bound not below the lower
        // one. This selection also replaces the 0 that filling the tier wrote as the last mission.
        if (count > 0) select_quietly(challenges_list_view, std::clamp(last_mission, 0, count - 1));
    }
    char total[32];
    // -1 for both arguments asks for the score over all tiers; fill_challenges passes a tier and
    // -1 for that tier's own.
    std::snprintf(total, sizeof total, "%d", profile ? profile->tier_score(-1, -1) : 0);
    set_text(challenges_total_view, total);
}

// Rebuilds the challenge list for an open tier. Each mission file is locked only while its row is
// made, as the row needs just the name from it.
void mchallengeshdl_t::fill_challenges(i32 tier)
{
    res_lock_t defs(challenge_defs);
    const def_pool_t* tiers = defs.get<def_pool_t>();
    const def_obj_t* entry = tiers ? tiers->find("tier", tier) : nullptr;
    set_text(challenges_tier_name_view, entry ? entry->get_dvalue("name", "") : "");
    ui_list_t* list = list_of(challenges_list_view);
    if (list) list->clear();
    const pprofile_t* profile = game_get_profile();
    for (i32 i = 0; entry && i < profile_max_tiers; ++i) {
        const char* path = entry->get_value("challenge", i);
        if (!path) break;
        res_lock_t mission(path, def_flags);
        const def_pool_t* file = mission.get<def_pool_t>();
        const def_obj_t* general = file ? file->find("general") : nullptr;
        if (!general) {
            error("Missing/Invalid mission file %s (%s)", path, last_error_text());
            continue;
        }
        const char* name = general->get_dvalue("name", "");
        // An unplayed challenge (-1 in the profile) has no best result yet: it shows 0.
        const i32 best = profile ? std::max(profile->tier_score(tier, i), 0) : 0;
        const char* medal = profile ? profile->challenge_award_image(tier, i) : "";
        char pml[challenges_text_size];
        // The bars separate the columns: number, name, best score and medal. A first challenge
        // without name, result or medal gives "1|@@g_mu_unnamed@@|0| ".
        std::snprintf(pml, sizeof pml, "%d|%s|%d|%s", i + 1, name[0] ? name : unnamed_mission, best,
                      medal[0] ? medal : " ");
        // The row's hidden text is the mission path, which handle receives on selection and passes
        // to select_challenge.
        if (list) append_row(list, pml, path);
    }
    // Apart from the reset at creation it is set only here, so a refused tier leaves it naming the
    // tier whose challenges are listed.
    selected_tier = tier;
    // Loads the first challenge's gear and summary and stores 0 as the last mission.
    select_quietly(challenges_list_view, 0);
    char score[32];
    std::snprintf(score, sizeof score, "%d", profile ? profile->tier_score(tier, -1) : 0);
    set_text(challenges_tier_score_view, score);
    if (def_obj_t* remembered = profile_challenges()) (void)remembered->set_int("last_tier", tier);
}

// Opens the tier or, when it is closed, shows a notice titled with its name. Without a profile
// every tier counts as closed.
void mchallengeshdl_t::select_tier(i32 tier)
{
    const pprofile_t* profile = game_get_profile();
    if (profile && profile->tier_open(tier)) {
        fill_challenges(tier);
        return;
    }
    res_lock_t defs(challenge_defs);
    const def_pool_t* tiers = defs.get<def_pool_t>();
    const def_obj_t* entry = tiers ? tiers->find("tier", tier) : nullptr;
    game_messagebox(entry ? entry->get_dvalue("name", "") : "", "@@g_cg_tierdisabled@@", 2, 1, 0);
    // The list takes the clicked item as its selection once this action returns, so the old
    // tier is selected again in the next frame, silently.
    restore_tier = true;
}

void mchallengeshdl_t::handler()
{
    basehdl_t::handler();
    if (!restore_tier) return;
    // Cleared before the attempt, so the old tier is selected once and not in each frame.
    restore_tier = false;
    if (ui_list_t* list = list_of(challenges_tier_list_view)) (void)list->select_item(selected_tier, false);
}

void mchallengeshdl_t::select_challenge(i32 index, const char* path)
{
    if (def_obj_t* remembered = profile_challenges()) (void)remembered->set_int("last_mission", index);
    selected_challenge = index;
    // A copy is kept because start and the return from a gear screen need the path long after this
    // event.
    strncpy_term(selected_path, path ? path : "", sizeof selected_path);
    // Both locks last until the function ends, since the summary reads from the pools they hold.
    res_lock_t mission(selected_path, def_flags);
    res_lock_t defs(game_defs);
    const def_pool_t* file = mission.get<def_pool_t>();
    if (!file) {
        error("Mission file %s corrupted", selected_path);
        return;
    }
    if (!file->find(gear_section_name)) {
        error("Missing gear section in %s", selected_path);
        return;
    }
    (void)take_file_gear(file);
    // Follows take_file_gear, so the gear shown is the one this mission has just set.
    mmissionshdl_t::show_gear_summary(window_item);
    mmissionshdl_t::show_summary(window_item, defs.get<def_pool_t>(), file);
}

void mchallengeshdl_t::start()
{
    if (!selected_path[0]) return;
    // The path is one word of the command, whatever its file name holds (blanks, ';').
    char command[challenges_text_size];
    // When this fails the function leaves before touching the context, so no trace of a game that
    // never started stays there.
    if (!console_command_line("start", selected_path, command, sizeof command)) {
        error("[mchallengeshdl_t] cannot start %s: the path does not fit a command", selected_path);
        return;
    }
    // Written before the command runs, so that the mode, tier and challenge are already in place
    // when the game starts. Without a context the command is still carried out.
    if (def_obj_t* context = game_get_context()) {
        (void)context->set_int("game_type", challenges_game_type);
        (void)context->set_int("tier_id", selected_tier);
        (void)context->set_int("chlg_id", selected_challenge);
    }
    host->cmd_execute(command);
}

void mchallengeshdl_t::go_back()
{
    menu_go_back("mchallengeshdl_t", window_item);
}

void mchallengeshdl_t::open_equipment(u32 view_id)
{
    play_click();
    // Set before the gear screen opens, because the next on_wshow decides by it.
    returning = true;
    // Camouflage is what remains once the other two ids are ruled out; handle lets only the three
    // gear views through.
    menu_gear_t gear = menu_gear_t::camos;
    if (view_id == challenges_weapons_view) gear = menu_gear_t::weapons;
    else if (view_id == challenges_items_view) gear = menu_gear_t::items;
    menu_open_gear("mchallengeshdl_t", gear, challenges_return_code);
}

const char* mchallengeshdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    const char* hint = mmissionshdl_t::summary_hint(view, param);
    // Only tier rows carry a readable hint as their text, the one built in list_tiers; a challenge
    // row's text is a file path and must not be shown.
    if (!hint && view && param && view->id == challenges_tier_list_view) hint = param->item.text;
    // An empty hint counts as none and falls back to the base handler's.
    return hint && hint[0] ? hint : basehdl_t::get_hint_text(view, param);
}

bool mchallengeshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        // Takes the way of the back button when there is one, and leaves directly otherwise.
        if (auto* back = dynamic_cast<ui_button_t*>(view_of(challenges_back_view))) back->press();
        else go_back();
        return true;
    }
    if (view->id == 0) return base;
    if (code == ui_act_activate) {
        switch (view->id) {
        case challenges_back_view: go_back(); return true;
        case challenges_start_view: start(); return true;
        default: return false;
        }
    }
    if (code == ui_act_item_selected && param) {
        if (view->id == challenges_tier_list_view) {
            // Arrives here for a click and for select_quietly alike, so a change in select_tier
            // also affects opening the screen.
            select_tier(param->item.index);
            return true;
        }
        if (view->id == challenges_list_view) {
            select_challenge(param->item.index, param->item.text);
            return true;
        }
    }
    // The buttons field is a bit mask, so the first button is tested with "and". The three gear
    // views react to the release of the mouse, not to activation.
    if (code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_first) &&
        (view->id == challenges_weapons_view || view->id == challenges_items_view || view->id == challenges_camos_view)) {
        open_equipment(view->id);
        return true;
    }
    return false;
}
