/*
 * Lets the player pick one of five shooting games, shows its texts and stored results, and
 * launches its map. A game button's activation goes through handle to select_game, which remembers
 * the number in the profile and calls show_game; that fills the views, the gear section and the
 * gear pool from the game's definition. start then needs a weapon in that pool and passes the
 * choice on through the context object before it runs the map command. selected_game ties the
 * steps together, while returning and pending_clear carry a visit to the weapons screen and an
 * open question over to later calls. The definition files must be mapped by on_wcreate before a
 * game can be shown.
 */
#include "ui/menus/modes/mminigameshdl.h"

#include <cstdio>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/gear/meq_weaponshdl.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/modes/mmissionshdl.h"

namespace {

constexpr u32 def_flags = 0xa00;                          // mapping flags of .def resources
constexpr const char* minigames_path = "/defs/minigames.def";
constexpr const char* equipment_path = "/defs/equipment.def";
constexpr const char* profile_object = "minigames";      // the hunter profile's object of this screen
constexpr const char* bullet_time_var = "g_mini_bullet_time";
constexpr i32 max_categories = 100;                       // "category00" to "category99"

void append_row(ui_list_t* list, const char* pml)
{
    ui_list_item_t item;
    item.pml = pml;
    item.text = "";
    item.mask = ui_item_pml | ui_item_text;
    (void)list->insert_item(&item, list->item_count());
}

// Null without a profile, so callers fall back to defaults and skip storing.
def_obj_t* profile_minigames()
{
    pprofile_t* profile = game_get_profile();
    return profile ? profile->get_object(profile_object) : nullptr;
}

// A name field of a stored record, cut at its last byte when the file left it unterminated.
void record_name(const char* field, char* out)
{
    // The limit is one byte below the field size, so the terminator still fits an out buffer of
    // minigame_name_size bytes.
    const size_t length = strnlen(field, minigame_name_size - 1);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

}  // namespace

// The row position is the game number kept in the profile, the score profile and the context, so
// reordering rows would attach stored results and weapons to other games.
const minigame_entry_t minigame_table[minigames_count] = {
    {10, "archeryrange"}, {20, "squirrelbash"}, {30, "madhunt"}, {31, "eagleflak"}, {32, "deerdrive"},
};

void minigame_result_row(i32 rank, const void* record, u32 size, char* out, u32 out_size)
{
    if (!record || size != sizeof(minigame_score_t)) {
        std::snprintf(out, out_size, "%d.|...|...|...|...|...", rank);
        return;
    }
    // The record comes as untyped bytes; copying it into a real struct makes no demand on its
    // alignment.
    minigame_score_t row;
    std::memcpy(&row, record, sizeof row);
    char name[minigame_name_size];
    char weapon[minigame_name_size];
    record_name(row.name, name);
    record_name(row.weapon, weapon);
    // Rank 2 with name "Hunter", level 3, score 1450, accuracy 80 and weapon "Bow" gives
    // "2.|Hunter|3|1450|80|Bow". A row longer than out_size is cut, still terminated.
    std::snprintf(out, out_size, "%d.|%s|%d|%d|%d|%s", rank, name, row.level, row.score, row.accuracy, weapon);
}

mminigameshdl_t::mminigameshdl_t() = default;

// Null before the window has its root and for an id the layout lacks; callers test for it, so a
// layout may leave views out.
ui_view_t* mminigameshdl_t::view_of(u32 id) const
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

void mminigameshdl_t::set_text(u32 id, const char* text) const
{
    if (ui_view_t* view = view_of(id)) (void)view->set_value("value", text);
}

void mminigameshdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(minigames_start_view);
    (void)set_close_id(minigames_back_view);
    // Held for the screen's life, so that each action finds both files resident.
    if (!minigame_defs) minigame_defs = host->mm_map(minigames_path, def_flags);
    // Mapping only into an empty pointer keeps a repeated creation from taking a second reference
    // that on_wdestroy would not give back.
    if (!equipment_defs) equipment_defs = host->mm_map(equipment_path, def_flags);
    selected_game = -1;
    returning = false;
}

void mminigameshdl_t::on_wdestroy()
{
    item_ref_reset(&minigame_defs);
    item_ref_reset(&equipment_defs);
    basehdl_t::on_wdestroy();
}

void mminigameshdl_t::on_whide()
{
    meq_camoshdl_t::hide_and_save_profile(this);
}

void mminigameshdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // An answer still awaited from an earlier visit must not clear results now.
    pending_clear = false;
    // Coming back from the weapons screen must skip show_game: it empties the gear pool and
    // refills it from the remembered weapon, which would discard the one just taken.
    if (returning) {
        returning = false;
        mmissionshdl_t::show_gear_summary(window_item);
        // The weapon the player took becomes this game's weapon for the next visits.
        const pprofile_t* profile = game_get_profile();
        def_obj_t* remembered = profile_minigames();
        // Values are indexed by game number, so each game keeps its own weapon. Only the first
        // gear record counts, and an empty pool leaves the earlier memory as it was.
        if (profile && remembered && selected_game >= 0 && profile->gear.count() > 0)
            (void)remembered->set_value("last_weapon", profile->gear.get(0)->get_name(), selected_game);
        return;
    }
    const bool was_muted = mute;
    mute = true;
    const def_obj_t* remembered = profile_minigames();
    const i32 last = remembered ? remembered->get_int("last_game", 0) : 0;
    // Any value but the other four games' numbers opens the archery range.
    const i32 number = last >= 1 && last < static_cast<i32>(minigames_count) ? last : 0;
    // The direct call covers a layout without that button, so a game is selected either way.
    if (auto* button = dynamic_cast<ui_button_t*>(view_of(minigame_table[number].view))) button->press();
    else select_game(number);
    if (auto* check = dynamic_cast<ui_button_t*>(view_of(minigames_bullet_time_view))) {
        // Anything but "0" shows as checked, which agrees with the "2" that set_bullet_time
        // writes; a null value shows as unchecked.
        const char* value = cvar_t::get_value(host->cvar_get(bullet_time_var));
        (void)check->set_checked(value && std::strcmp(value, "0") != 0);
    }
    mute = was_muted;
}

void mminigameshdl_t::select_game(i32 number)
{
    selected_game = number;
    if (def_obj_t* remembered = profile_minigames()) (void)remembered->set_int("last_game", number);
    show_game();
}

void mminigameshdl_t::show_game()
{
    // games and game point into the locked file, so the lock is held until the function ends.
    res_lock_t defs(minigame_defs);
    const def_pool_t* games = defs.get<def_pool_t>();
    const def_obj_t* game = games && selected_game >= 0 && selected_game < static_cast<i32>(minigames_count)
                                ? games->find(minigame_table[selected_game].object)
                                : nullptr;
    // Leaving here keeps the previous game's texts, results and gear untouched.
    if (!game) {
        error("Cannot find def object for minigame");
        return;
    }
    set_text(minigames_desc_view, game->get_dvalue("desc", ""));
    set_text(minigames_icon_view, game->get_dvalue("icon", ""));

    if (auto* results = dynamic_cast<ui_list_t*>(view_of(minigames_results_view))) {
        results->clear();
        const sprofile_t* scores = game_get_score_profile();
        for (i32 rank = 1; rank <= static_cast<i32>(minigames_rows); ++rank) {
            minigame_score_t record;
            // Ranks count from 1 but stored scores from 0: rank 1 reads entry 0 and rank 5 entry
            // 4.
            const bool stored = scores && scores->get_score(selected_game, rank - 1, &record, sizeof record);
            char row[minigames_text_size];
            minigame_result_row(rank, stored ? &record : nullptr, sizeof record, row, sizeof row);
            append_row(results, row);
        }
    }

    // The equipment screens offer what the copied gear section opens: every record of the
    // game's categories.
    i32 categories = 0;
    def_pool_t* dpool = game_get_dpool();
    def_obj_t* gear = dpool ? dpool->find(gear_section_name, -1, true) : nullptr;
    // Without this, the categories of the game shown before would stay open too.
    if (gear) gear->clear();
    // Counts up to the first missing index, even when there is no gear section, because the count
    // also decides which weapon view is active. With entries 0 and 1 present and 2 missing it ends
    // at 2; an empty entry is counted but opens nothing.
    for (; categories < max_categories; ++categories) {
        const char* category = game->get_value("category", categories);
        if (!category) break;
        if (gear && category[0]) (void)gear->set_value(category, "+");
    }

    pprofile_t* profile = game_get_profile();
    // The pool is to hold this game's weapon alone, so whatever the last game left goes first.
    if (profile) profile->gear.clear();
    if (ui_view_t* view = view_of(minigames_weapons_view)) view->activate(categories > 0);
    // The notice of a fixed weapon is shown only where the weapons screen is not offered.
    if (ui_view_t* view = view_of(minigames_fixed_view)) {
        view->activate(categories == 0);
        view->show(categories == 0);
    }

    const def_obj_t* remembered = profile_minigames();
    // The game number selects the value; a game without a remembered weapon takes the definition's
    // default.
    const char* weapon = remembered ? remembered->get_dvalue("last_weapon", "", selected_game) : "";
    if (!weapon[0]) weapon = game->get_dvalue("weapon", "");
    res_lock_t equipment(equipment_defs);
    const def_pool_t* records = equipment.get<def_pool_t>();
    // A weapon gone from the equipment leaves the gear empty: the start then asks for one.
    const def_obj_t* record = weapon[0] && records ? records->find(weapon) : nullptr;
    if (record && profile) {
        // Once add_object succeeds the pool owns the clone and the pointer is nulled, which makes
        // the delete a no-op. If cloning or adding fails, the delete frees it here.
        def_obj_t* clone = def_pool_t::new_object(record->get_name());
        if (clone && clone->clone(record) && profile->gear.add_object(clone)) clone = nullptr;
        delete clone;
    }
    mmissionshdl_t::show_gear_summary(window_item);
}

void mminigameshdl_t::start()
{
    // Both callers of select_game pass numbers from 0 to 4, so -1 is the only value to rule out
    // before indexing the table.
    if (selected_game < 0) return;
    const pprofile_t* profile = game_get_profile();
    if (!profile || profile->gear.count() == 0) {
        game_messagebox("@@g_mg_noweaponcaption@@", "@@g_mg_noweapontext@@", 2, 1, 0);
        return;
    }
    res_lock_t defs(minigame_defs);
    const def_pool_t* games = defs.get<def_pool_t>();
    const def_obj_t* game = games ? games->find(minigame_table[selected_game].object) : nullptr;
    if (!game) {
        error("Cannot find def object for minigame");
        return;
    }
    const char* map = game->get_dvalue("map", "");
    // The map is one word of the command, whatever the definitions hold (blanks, ';').
    char command[minigames_text_size];
    if (!map[0] || !console_command_line("map", map, command, sizeof command)) {
        error("[mminigameshdl_t] cannot start %s: its map \"%s\" does not make a command", game->get_name(), map);
        return;
    }
    // Reached only once weapon, definition and command are all there, so a refused start leaves
    // the pool and the context as they were.
    if (def_pool_t* dpool = game_get_dpool()) dpool->clear();
    if (def_obj_t* context = game_get_context()) {
        (void)context->set_int("game_type", minigames_game_type);
        (void)context->set_bool("preset", true);
        (void)context->set_int("minigame_type", selected_game);
        (void)context->set_value("minigame_base_time", game->get_dvalue("base_time", ""));
        (void)context->set_value("minigame_shot_time", game->get_dvalue("shot_time", ""));
    }
    // Runs last, so the context already describes the game when the command is executed.
    host->cmd_execute(command);
}

void mminigameshdl_t::ask_clear()
{
    if (selected_game < 0) return;
    game_messagebox("@@g_mg_clearcaption@@", "@@g_mg_clearquestion@@", 4, 1, 0);
    // The answer is not awaited here; handler polls for it on its later calls.
    pending_clear = true;
}

void mminigameshdl_t::poll_clear()
{
    // While the result is box_open neither branch runs, and the question stays pending for the
    // next poll.
    const u32 result = game_messagebox_result();
    if (result & box_first) {
        pending_clear = false;
        if (sprofile_t* scores = game_get_score_profile()) scores->clear(selected_game);
        // Redraws the emptied rows; it also rebuilds the gear pool, where the chosen weapon
        // survives because on_wshow has remembered it.
        show_game();
    } else if (result != box_open) {
        // No, closed without a button, or no box left to answer: the question is over, and a
        // later box of another screen is never taken for its answer.
        pending_clear = false;
    }
}

void mminigameshdl_t::set_bullet_time(bool on)
{
    cvar_t* variable = host->cvar_get(bullet_time_var);
    if (!variable || !cvar_t::set(variable, on ? "2" : "0"))
        error("[mminigameshdl_t] cannot set %s", bullet_time_var);
}

void mminigameshdl_t::open_weapons()
{
    play_click();
    // Tells the next on_wshow to keep the gear pool; selected_game stays set meanwhile, so the
    // weapon is stored for the right game.
    returning = true;
    menu_open_gear("mminigameshdl_t", menu_gear_t::weapons, minigames_return_code);
}

bool mminigameshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    // The base class sees each event first, but its result is returned only for a view with id 0.
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        if (auto* back = dynamic_cast<ui_button_t*>(view_of(minigames_back_view))) back->press();
        else menu_show_window("mminigameshdl_t", "menu", "main", "/ui/mmain.esc");
        return true;
    }
    if (view->id == 0) return base;
    if (code == ui_act_activate) {
        // The table maps button to number, for example view 31 to game 3, so a new game's button
        // needs no case in the switch below.
        for (u32 number = 0; number < minigames_count; ++number)
            if (view->id == minigame_table[number].view) {
                select_game(static_cast<i32>(number));
                return true;
            }
        switch (view->id) {
        case minigames_start_view: start(); return true;
        case minigames_back_view: menu_show_window("mminigameshdl_t", "menu", "main", "/ui/mmain.esc"); return true;
        case minigames_clear_view: ask_clear(); return true;
        case minigames_bullet_time_view: {
            const auto* check = dynamic_cast<const ui_button_t*>(view);
            // The button's own state decides; the event's flag serves only when the view is not a
            // button, and without either the setting goes off.
            set_bullet_time(check ? check->checked : param && param->checked);
            return true;
        }
        default: return false;
        }
    }
    // The weapons view answers to a mouse release rather than an activation, so its active state
    // is tested here: show_game deactivates it for a game without categories.
    if (code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_first) &&
        view->id == minigames_weapons_view && view->is_active()) {
        open_weapons();
        return true;
    }
    return false;
}

void mminigameshdl_t::handler()
{
    basehdl_t::handler();
    if (pending_clear) poll_clear();
}
