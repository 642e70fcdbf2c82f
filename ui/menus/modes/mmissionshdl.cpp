/*
 * Lists the files of the mission folder by name, and lets a selected row's file path drive the
 * summary, the start and edit commands and the delete question. Showing the screen rebuilds the
 * list and selects a row by notification, so handle reaches select_mission just as after a
 * player's choice; that takes the file's gear and fills the summary views. selected_path is the
 * state these steps share, and while it is empty the commands and the delete question do nothing.
 * A return from an equipment screen skips the rebuild and refreshes the summaries alone. The
 * static summary helpers find their views by id on the window they are given.
 */
#include "ui/menus/modes/mmissionshdl.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/level_goals.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/bmem_manager.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vdatalist.h"
#include "tolv/vfs.h"
#include "ui/menus/gear/gear_readers.h"
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/gear/meq_itemshdl.h"
#include "ui/menus/gear/meq_weaponshdl.h"
#include "ui/menus/menu_window.h"

namespace {

constexpr i32 mission_folder_mode = 0666;
constexpr u32 mission_records_per_block = 16;
constexpr u32 command_size = 512;                     // a queued console line, terminator included
constexpr i32 dialog_layer = 2;                       // the mission chooser and the editor warning lie above the menus
constexpr const char* unnamed_mission = "@@g_mu_unnamed@@";

// One listed mission while the list is built.
struct mission_list_rec_t {
    char name[mission_name_size];   // general "name", "" for an unnamed mission
    char path[mission_path_size];   // "/missions/<file>"
};

// A name of the folder stream that may be a mission: longer than ".def" and ending in it, in
// any case.
bool mission_file_name(const char* name)
{
    // The length is tested first, so that name + length - 4 cannot point before the text: ".def"
    // itself is refused, "a.DEF" with its five characters passes.
    const size_t length = std::strlen(name);
    return length > 4 && strncasecmp(name + length - 4, ".def", 4) == 0;
}

// Inserts the record in name order, case-blind; equal names keep the folder's order.
void insert_sorted(vdatalist_t* list, const mission_list_rec_t* record)
{
    // Stays null when no listed name is greater, which covers the empty list and a name that sorts
    // last.
    const void* before = nullptr;
    // The comparison is strictly greater, so the walk passes equal names and the new record lands
    // behind them: with "Bear" and "elk" listed, "ELK" compares equal to "elk" and does not stop
    // there.
    for (const void* at = list->first(); at; at = list->next(at))
        if (strcasecmp(static_cast<const mission_list_rec_t*>(at)->name, record->name) > 0) {
            before = at;
            break;
        }
    // When the list can make no record, the mission is left out and the listing goes on.
    auto* made = static_cast<mission_list_rec_t*>(list->insert_before(before));
    if (made) *made = *record;
}

// The static helpers know only the window's item, so the window is looked up from it each time.
// Null stands for an item without a window, a window without a root and a layout without the id
// alike.
ui_view_t* find_view(c_item_t* window, u32 id)
{
    const ui_window_t* w = ui_window_of(window);
    return w && w->root ? w->root->find_component(id, false) : nullptr;
}

// A missing view and a view of another class both come out as null, so callers need a single test.
ui_list_t* find_list(c_item_t* window, u32 id)
{
    return dynamic_cast<ui_list_t*>(find_view(window, id));
}

// A layout without the view is passed over, which lets screens with only some of the summary's
// views share the callers.
void set_text(c_item_t* window, u32 id, const char* text)
{
    if (ui_view_t* view = find_view(window, id)) (void)view->set_value("value", text);
}

// The two texts have separate jobs: pml is the row's mark-up, its columns divided by '|', while
// text is data kept with the row. list_missions stores the file path there, the summary lists the
// hint; mask names the fields that are filled.
void append_row(ui_list_t* list, const char* pml, const char* text)
{
    ui_list_item_t item;
    item.pml = pml;
    item.text = text;
    item.mask = ui_item_pml | ui_item_text;
    (void)list->insert_item(&item, list->item_count());
}

// The child of parent named name (without regard to case), or null. Names may hold dots, so no
// path look-up.
const def_obj_t* child_named(const def_obj_t* parent, const char* name)
{
    // The parent is tested in the loop condition, so a null parent gives null like a parent
    // without a match. The first match wins.
    for (i32 i = 0; parent && i < parent->count(); ++i)
        if (strcasecmp(parent->get(i)->get_name(), name) == 0) return parent->get(i);
    return nullptr;
}

// The parameter text of the sniper bonus: the zero ranges of the carried weapons, the first
// weapon's and the last later one's.
void sniper_text(char* out, u32 size)
{
    // With carried zero ranges of 100, 200 and 300, first stays 100 while second becomes 200 and
    // then 300, and the text reads "100/300". One weapon shows one number.
    i32 first = 0, second = 0;
    bool seen = false;
    const pprofile_t* profile = game_get_profile();
    for (i32 i = 0; profile && i < profile->gear.count(); ++i) {
        const def_obj_t* object = profile->gear.get(i);
        // Other gear is passed over before the bookkeeping below, so an item carried ahead of the
        // weapons does not take the first weapon's place.
        if (!object->based_on("weapon_base")) continue;
        const i32 range = object->get_int("zero_range", 0);
        if (!seen) first = range;
        else second = range;
        // A flag and not first == 0 marks the first weapon, because that weapon may itself have no
        // zero range. The text is then blank, even if a later weapon has one.
        seen = true;
    }
    if (first > 0 && second > 0)
        std::snprintf(out, size, "<align hstyle=center vstyle=center>%d/%d<br>@@g_ui_yds@@</align>", first, second);
    else if (first > 0)
        std::snprintf(out, size, "<align hstyle=center vstyle=center>%d<br>@@g_ui_yds@@</align>", first);
    else
        strncpy_term(out, " ", size);
}

// The parameter fills the second column of the row; goals without one pass a blank. row indexes
// level_goal_table unchecked, so callers hand in its row constants or a loop index within it.
void append_goal_row(ui_list_t* list, i32 row, const char* parameter)
{
    char pml[mission_summary_size];
    (void)format_cut(pml, sizeof pml, "%s|%s", level_goal_table[row].icon, parameter);
    append_row(list, pml, level_goal_table[row].label);
}

// Goes through the three goal slots in order and may add fewer rows than slots: an empty slot, an
// unknown species or missing game definitions add none.
void show_species(ui_list_t* list, const def_pool_t* game_defs, const def_obj_t* goals)
{
    for (const char* slot : {"slot0", "slot1", "slot2"}) {
        const char* value = goals->get_dvalue(slot, "");
        // Tested before the game definitions are needed, so the row for any animal appears without
        // them too.
        if (value[0] == '*') {
            append_row(list, "/materials/ui/icon/a_joker.mat| ", "@@g_um_tagany@@");
            continue;
        }
        if (!value[0] || !game_defs) continue;
        char key[256];
        // snprintf returns the length the whole key needs, so a result of the buffer size or more
        // means it was cut. A cut key could match another species, so the slot is skipped.
        if (std::snprintf(key, sizeof key, "species.%s", value) >= static_cast<i32>(sizeof key)) continue;
        const def_obj_t* species = game_defs->find(key);
        if (!species) continue;
        char pml[256];
        char text[256];
        std::snprintf(pml, sizeof pml, "%s| ", species->get_dvalue("slot_full", ""));
        (void)checked_format(text, sizeof text, "@@g_um_tag4@@", {species->get_dvalue("name", "")});
        // The formatted name goes into the row's text, where summary_hint finds it when the row is
        // hovered.
        append_row(list, pml, text);
    }
}

// Covers the goals switched on by a "bonus_<key>" flag in the goals section. Rows for checkpoints
// and tagged animals depend on other sections, and show_summary appends them after this call.
void show_bonuses(ui_list_t* list, const def_obj_t* goals)
{
    for (i32 row = 0; row < level_mission_bonus_rows; ++row) {
        char key[64];
        std::snprintf(key, sizeof key, "bonus_%s", level_goal_table[row].key);
        // A missing flag counts as off.
        if (!goals->get_bool(key, false)) continue;
        char parameter[mission_summary_size];
        strncpy_term(parameter, " ", sizeof parameter);
        // The sniper parameter comes from the gear the hunter carries and not from the mission, so
        // the gear has to be taken before the bonuses are shown.
        if (row == goal_row_sniper) {
            sniper_text(parameter, sizeof parameter);
        } else if (row == goal_row_timelimit) {
            // The flag has been read, so its key buffer is free for the parameter's key.
            std::snprintf(key, sizeof key, "bonus_%s_param", level_goal_table[row].key);
            // Minutes are not carried into hours: 95 seconds show as 01:35, 3700 seconds as 61:40.
            const i32 seconds = goals->get_int(key, 0);
            std::snprintf(parameter, sizeof parameter, "<align hstyle=center vstyle=center>%02d:%02d</align>",
                          seconds / 60, seconds % 60);
        }
        append_goal_row(list, row, parameter);
    }
}

// Whether any animal of the mission carries a bonus tag.
bool tagged_animal(const def_pool_t* mission)
{
    // A mission without an animals section counts as one without tags.
    const def_obj_t* animals = mission->find("animals");
    for (i32 i = 0; animals && i < animals->count(); ++i)
        if (animals->get(i)->get_bool("bonus_tag", false)) return true;
    return false;
}

// Without a bridge the answer is no, so callers fall to the ordinary game's case.
bool editor_mode()
{
    const game_bridge_t* bridge = game_get_bridge();
    return bridge && bridge->mode == bridge_mode_editor;
}

}  // namespace

// show_summary indexes the table with the row from mission_time_row and does no check of its own,
// so the table must reach exactly as far as the last hour row.
static_assert(mission_time_rows == mission_last_hour_row + 1, "the hour table has a row for every start hour");

// The position carries the meaning, so rows must not be reordered. Row 7, hour 12, is the first
// with the pm suffix.
const char* const time_of_day_labels[mission_time_rows] = {
    "@@g_en_05@@@@g_en_am@@", "@@g_en_06@@@@g_en_am@@", "@@g_en_07@@@@g_en_am@@", "@@g_en_08@@@@g_en_am@@",
    "@@g_en_09@@@@g_en_am@@", "@@g_en_10@@@@g_en_am@@", "@@g_en_11@@@@g_en_am@@", "@@g_en_12@@@@g_en_pm@@",
    "@@g_en_13@@@@g_en_pm@@", "@@g_en_14@@@@g_en_pm@@", "@@g_en_15@@@@g_en_pm@@", "@@g_en_16@@@@g_en_pm@@",
    "@@g_en_17@@@@g_en_pm@@", "@@g_en_18@@@@g_en_pm@@", "@@g_en_19@@@@g_en_pm@@", "@@g_en_20@@@@g_en_pm@@",
    "@@g_en_21@@@@g_en_pm@@",
};

mmissionshdl_t::mmissionshdl_t() = default;

// ---- Summary helpers --------------------------------------------------------------------------

void mmissionshdl_t::show_summary(c_item_t* window, const def_pool_t* game_defs, const def_pool_t* mission)
{
    // A null mission is treated like one without the section: the error is reported, and the line,
    // briefing and author views keep their text while the goal lists below are still handled.
    const def_obj_t* general = mission ? mission->find("general") : nullptr;
    if (!general) {
        host->error("missing 'general' section in mission def");
    } else {
        // An area name the level refuses names no area here either: "not found", as a missing one.
        const def_obj_t* area = mission_area(game_defs, general->get_dvalue("area", ""));
        const def_obj_t* weathers = area ? area->find("weather") : nullptr;
        const def_obj_t* weather = nullptr;
        // Without a weather key the area's first weather is taken. A key that names none of the
        // area's weathers does not fall back to it and shows "not found".
        if (weathers) {
            if (general->find_key("weather")) weather = child_named(weathers, general->get_dvalue("weather", ""));
            else weather = weathers->get(0);
        }
        // The hour the level takes: a value that is no number or lies outside the table (compared
        // unsigned, so negative rows too) shows the last row.
        const u32 row = mission_time_row(general, 0);
        char line[mission_summary_size];
        (void)checked_format(line, sizeof line, "@@g_mu_summary@@",
                             {area ? area->get_dvalue("name", "") : "not found", time_of_day_labels[row],
                              weather ? weather->get_dvalue("name", "") : "not found"});
        set_text(window, summary_line_view, line);
        // Missing and empty texts both arrive as "" and are replaced by a marker, so the text of
        // the mission shown before does not stay in the view.
        const char* briefing = general->get_dvalue("briefing", "");
        const char* author = general->get_dvalue("author", "");
        set_text(window, summary_briefing_view, briefing[0] ? briefing : "@@e_gr_na@@");
        set_text(window, summary_author_view, author[0] ? author : "@@e_gr_na@@");
    }

    // The goal lists are emptied even without goals: rows of the mission shown before would
    // otherwise stand beside this one's checkpoints.
    const def_obj_t* goals = mission ? mission->find("goals") : nullptr;
    ui_list_t* species = find_list(window, summary_species_view);
    ui_list_t* bonuses = find_list(window, summary_bonus_view);
    if (species) species->clear();
    if (bonuses) bonuses->clear();
    if (!goals) {
        host->error("missing 'goals' section in mission def");
    } else {
        if (species) show_species(species, game_defs, goals);
        if (bonuses) show_bonuses(bonuses, goals);
    }
    // The last two rows are read from the mission's own sections and not from its goals, so they
    // are added even when the goals section is missing.
    if (!bonuses || !mission) return;
    // The presence of the section is enough; what it holds is not looked at.
    if (mission->find("checkpoints")) append_goal_row(bonuses, goal_row_checkpoint, " ");
    if (tagged_animal(mission)) append_goal_row(bonuses, goal_row_tagged_animal, " ");
}

// The weapon, item and camouflage views are left alone, since they follow the profile and not the
// mission.
void mmissionshdl_t::clear_summary(c_item_t* window)
{
    set_text(window, summary_line_view, " ");
    set_text(window, summary_briefing_view, " ");
    if (ui_list_t* list = find_list(window, summary_species_view)) list->clear();
    if (ui_list_t* list = find_list(window, summary_bonus_view)) list->clear();
}

// Sorts the profile's gear into weapon rows of three columns and item rows of two, then fills each
// list up with blank rows to its fixed height. Gear beyond that height is still listed. It shows
// what the profile holds at the moment of the call, so a mission's gear must be taken first.
void mmissionshdl_t::show_gear_summary(c_item_t* window)
{
    ui_list_t* weapons = find_list(window, summary_weapons_view);
    ui_list_t* items = find_list(window, summary_items_view);
    if (weapons) weapons->clear();
    if (items) items->clear();
    pprofile_t* profile = game_get_profile();
    // Needed to look up the scopes. It is locked outside the loop, because scope points into this
    // pool while a row is built; without the pool the scope column stays blank.
    res_lock_t equipment("/defs/equipment.def", 0xa00);
    const def_pool_t* records = equipment.get<def_pool_t>();
    for (i32 i = 0; profile && i < profile->gear.count(); ++i) {
        const def_obj_t* object = profile->gear.get(i);
        char pml[mission_summary_size];
        char text[mission_summary_size];
        if (object->based_on("weapon_base")) {
            const char* scope_name = object->get_dvalue("scope", "");
            const def_obj_t* scope = scope_name[0] && records ? records->find(scope_name) : nullptr;
            std::snprintf(pml, sizeof pml, "%s|%s|%s", object->get_dvalue("icon", ""), object->get_dvalue("short", ""),
                          scope ? scope->get_dvalue("short", "") : " ");
            // The names of the weapon and its scope make the row's text. The bar is kept when
            // there is no scope, so the text still has two parts.
            std::snprintf(text, sizeof text, "%s|%s", object->get_name(), scope ? scope->get_name() : "");
            if (weapons) append_row(weapons, pml, text);
        } else {
            std::snprintf(pml, sizeof pml, "%s|%s", object->get_dvalue("icon", ""), object->get_dvalue("glow", ""));
            if (items) append_row(items, pml, object->get_name());
        }
    }
    while (weapons && weapons->item_count() < summary_weapon_rows) append_row(weapons, " | | ", "");
    while (items && items->item_count() < summary_item_rows) append_row(items, " | ", "");

    // Without a profile or a hunter the lists are already done and the camouflage icon stays as it
    // was.
    def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    if (!hunter) return;
    res_lock_t player("/defs/player.def", 0xa00);
    const def_pool_t* player_defs = player.get<def_pool_t>();
    char key[64];
    // The number is padded to two digits: camo 3 asks for "hunters.camo_types.camo03", camo 12 for
    // "hunters.camo_types.camo12".
    std::snprintf(key, sizeof key, "hunters.camo_types.camo%02d", hunter->get_int("camo", 0));
    if (const def_obj_t* camo = player_defs ? player_defs->find(key) : nullptr)
        set_text(window, summary_camo_view, camo->get_dvalue("icon", ""));
}

const char* mmissionshdl_t::summary_hint(const ui_view_t* view, const ui_act_param_t* param)
{
    // A null view or param also gives null, so callers may pass on what they received. The text
    // returned belongs to the item in param and is not copied here.
    if (!view || !param || (view->id != summary_bonus_view && view->id != summary_species_view)) return nullptr;
    return param->item.text;
}

// ---- Listing ----------------------------------------------------------------------------------

i32 mmissionshdl_t::list_missions()
{
    // Records are collected and sorted first and shown afterwards, because the sort key is the
    // name inside each file, which the folder stream does not give.
    ui_list_t* list = list_of(missions_list_view);
    // Declared ahead of the list that draws on it: destruction runs in reverse, so the list ends
    // before its memory does.
    bmem_manager_t pool;
    vdatalist_t records;
    if (!records.init_mm(sizeof(mission_list_rec_t), mission_records_per_block, &pool)) return 0;
    const i32 folder = host->_vfs_open(mission_folder, vfs_rdonly, mission_folder_mode);
    // A folder that cannot be opened gives an empty list and a count of 0, without a message.
    if (folder >= 0) {
        char block[mission_folder_block];
        for (;;) {
            // One byte of the block is held back from the read, as room for the terminator set
            // below.
            const i32 length = host->vfs_read(folder, block, sizeof block - 1);
            if (length <= 0) break;
            block[length] = '\0';   // a block ends in an empty name; this holds a damaged one to the buffer
            // The names lie back to back, each with its terminator. For "a.def", "b.def" and the
            // empty name that ends the block, at runs through 0, 6 and 12 and stops there.
            for (i32 at = 0; at < length && block[at]; at += static_cast<i32>(std::strlen(block + at)) + 1) {
                const char* name = block + at;
                if (!mission_file_name(name)) continue;
                mission_list_rec_t record{};
                // A path that does not fit would name another file: it is left out.
                if (std::snprintf(record.path, sizeof record.path, "%s/%s", mission_folder, name) >=
                    static_cast<i32>(sizeof record.path))
                    continue;
                vfs_stat_t stat{};
                // The name test lets a folder called "x.def" through; the type bits of its mode
                // sort it out here.
                if (host->vfs_stat(record.path, &stat) != 0 || (stat.mode & 0xF000) == vfs_mode_dir) continue;
                res_lock_t mission(record.path, 0xa00);
                const def_pool_t* pool_of_file = mission.get<def_pool_t>();
                const def_obj_t* general = pool_of_file ? pool_of_file->find("general") : nullptr;
                // Reached both by a file that could not be read as definitions and by one without
                // the section; either is reported and the listing goes on.
                if (!general) {
                    error("Invalid mission file %s", record.path);
                    continue;
                }
                // Copied out, because the record is still needed after this pass's lock on the
                // file has ended.
                strncpy_term(record.name, general->get_dvalue("name", ""), sizeof record.name);
                insert_sorted(&records, &record);
            }
        }
        (void)host->vfs_close(folder);
    }
    // Done after the reading and also when nothing was found, so rows of deleted files disappear.
    if (list) list->clear();
    for (const void* at = records.first(); at && list; at = records.next(at)) {
        const auto* record = static_cast<const mission_list_rec_t*>(at);
        // The marker is put in for display alone. The sort key of an unnamed mission stays "",
        // which places it ahead of the named ones.
        append_row(list, record->name[0] ? record->name : unnamed_mission, record->path);
    }
    // Counts the missions found and not the rows shown, so it holds for a layout without the list
    // too.
    return static_cast<i32>(records.get_count());
}

// ---- The screen -------------------------------------------------------------------------------

ui_view_t* mmissionshdl_t::view_of(u32 id) const
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

ui_list_t* mmissionshdl_t::list_of(u32 id) const
{
    return dynamic_cast<ui_list_t*>(view_of(id));
}

void mmissionshdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(missions_start_view);
    (void)set_close_id(missions_back_view);
    returning = false;
    // Held for the screen's life, so that each selection finds the definitions resident.
    if (!game_defs) game_defs = host->mm_map("/defs/game.def", 0xa00);
}

// Gives back the definitions that on_wcreate mapped. The base class goes first, while they are
// still held.
void mmissionshdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    item_ref_reset(&game_defs);
}

void mmissionshdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // A delete question left over from the last visit must not be polled against this visit's
    // selection.
    pending_delete = false;
    // The editor stops drawing its world while it waits for a test hunt: the screen then stands
    // on its own backdrop, not on black.
    const game_bridge_t* shown_over = game_get_bridge();
    if (ui_view_t* backdrop = view_of(missions_backdrop_view)) backdrop->show(shown_over && !shown_over->draw_enabled);
    // The flag works once: it is cleared at once, so that the next ordinary show reads the folder
    // again. select_mission is not used on this path, because it would take the file's gear again
    // over what was just chosen in the equipment screen.
    if (returning) {
        returning = false;
        show_gear_summary(window_item);
        if (selected_path[0]) {
            res_lock_t mission(selected_path, 0xa00);
            res_lock_t defs(game_defs);
            if (mission.get<def_pool_t>()) show_summary(window_item, defs.get<def_pool_t>(), mission.get<def_pool_t>());
        }
        return;
    }
    clear_summary(window_item);
    set_text(window_item, missions_path_view, " ");
    // Emptied before the list is built: if no row gets selected, the commands have no old path to
    // act on.
    selected_path[0] = '\0';
    const i32 count = list_missions();
    // These three need a selected mission and are switched off for an empty list. The button for a
    // new mission needs none and is left alone.
    for (u32 id : {missions_start_view, missions_edit_view, missions_delete_view})
        if (ui_view_t* view = view_of(id)) view->activate(count > 0);
    if (count > 0) {
        ui_list_t* list = list_of(missions_list_view);
        // The first row stands in when no mission is asked for or the one asked for is not listed.
        i32 chosen = 0;
        const game_bridge_t* bridge = game_get_bridge();
        const def_obj_t* context = game_get_context();
        const char* wanted = nullptr;
        // In the editor the context holds the wanted path as it is. In a scene it follows the word
        // "mission" directly, so "mission/missions/a.def" asks for "/missions/a.def".
        if (bridge && context && bridge->mode == bridge_mode_editor) {
            wanted = context->get_dvalue("edit_params", "");
        } else if (bridge && context && bridge->mode == bridge_mode_scene) {
            const char* params = context->get_dvalue("ui_params", "");
            if (strncasecmp(params, "mission", 7) == 0) wanted = params + 7;
        }
        if (wanted && list) {
            ui_list_item_t item;
            // Asks get_item for the row's text alone, which is the file path that wanted is
            // compared with.
            item.mask = ui_item_text;
            for (u32 i = 0; i < list->item_count(); ++i)
                if (list->get_item(i, &item) && strcasecmp(item.text, wanted) == 0) {
                    chosen = static_cast<i32>(i);
                    break;
                }
        }
        select_quietly(chosen);
    }
    // Comes last, and for an empty list too, so the warning opens over a screen that is already
    // filled.
    open_editor_warning();
}

// The editor warning shows once per profile: the profile remembers it at once.
void mmissionshdl_t::open_editor_warning()
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* editor = profile ? profile->get_object("editor") : nullptr;
    // A profile without an "editor" object gets no warning, as there would be nowhere to remember
    // it.
    if (!editor || editor->get_bool("warning", false)) return;
    (void)editor->set_bool("warning", true);
    (void)profile->save();
    // A warning window that already exists is used again; it is made from its layout only when the
    // look-up finds none.
    c_item_t* warning = ui_wget("modal", "editor_warning");
    if (!warning) {
        warning = ui_winsert("modal", "editor_warning", dialog_layer, "/ui/muserwarn.esc", false);
        game_bridge_t* bridge = game_get_bridge();
        // The bridge's window list counts as an owner of its own, so a reference is added for it,
        // but only when the window was not in the list and the insertion succeeded.
        if (warning && bridge && !bridge->find_window("modal", "editor_warning") && bridge->windows.insert(warning))
            host->ci_inc_refs(warning);
    }
    if (warning) (void)ui_wshow(warning, ui_show_modal);
}

void mmissionshdl_t::select_quietly(i32 index)
{
    (void)select_muted(list_of(missions_list_view), index);
}

const char* mmissionshdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    // A summary row with an empty text falls through to the base class, just as a view outside the
    // summary does.
    const char* hint = summary_hint(view, param);
    return hint && hint[0] ? hint : basehdl_t::get_hint_text(view, param);
}

// Copies the path before anything else, since the argument belongs to the list item of the event
// and the later steps work from selected_path.
void mmissionshdl_t::select_mission(const char* path)
{
    strncpy_term(selected_path, path ? path : "", sizeof selected_path);
    res_lock_t mission(selected_path, 0xa00);
    res_lock_t defs(game_defs);
    const def_pool_t* file = mission.get<def_pool_t>();
    if (!file) {
        error("Mission file %s corrupted", selected_path);
        return;
    }
    // Checked before any view is touched, so a file without gear does not replace the profile's
    // gear or the shown summary.
    if (!file->find(gear_section_name)) {
        error("Missing gear section in %s", selected_path);
        return;
    }
    (void)take_file_gear(file);
    // Must follow take_file_gear, and so must show_summary: both read the profile's gear, the
    // second for the sniper bonus.
    show_gear_summary(window_item);
    show_summary(window_item, defs.get<def_pool_t>(), file);
    set_text(window_item, missions_path_view, path ? path : "");
}

bool mmissionshdl_t::queue_command(const char* verb) const
{
    if (!selected_path[0]) return false;
    // The path is one word of the command, whatever its file name holds (blanks, ';').
    char word[command_size - 8];
    // word is eight bytes shorter than the command to leave room for the verb. With "start" the
    // worst case is 5 letters, a blank, 503 characters and the terminator, 510 of 512 bytes. A
    // verb of more than seven letters would need a larger reserve.
    if (!console_quote(selected_path, word, sizeof word)) {
        host->error("[mmissionshdl_t] cannot %s %s: the path does not fit a command", verb, selected_path);
        return false;
    }
    char command[command_size];
    std::snprintf(command, sizeof command, "%s %s", verb, word);
    host->cmd_execute(command);
    return true;
}

// The answer is not known when this returns. The question is handed pending_delete, and handler
// polls the box for as long as the flag is set.
void mmissionshdl_t::ask_delete()
{
    if (selected_path[0]) menu_ask_delete("@@g_mu_deletecaption@@", "@@g_mu_deletequestion@@", selected_path, &pending_delete);
}

void mmissionshdl_t::poll_delete()
{
    // The row to select once the list is read anew: the one before the deleted file.
    const ui_list_t* list = list_of(missions_list_view);
    // Count and selection are read before the poll, because a deletion changes both.
    const i32 before = list ? static_cast<i32>(list->item_count()) : 0;
    const i32 deleted = list ? list->selection : -1;
    // Deleting row 3 selects row 2, and deleting row 0 selects the new row 0. If the deleted file
    // was the only one, no row is left to select.
    if (menu_poll_delete(this, selected_path, &pending_delete) == menu_delete_t::deleted && before > 1)
        select_quietly(deleted > 0 ? deleted - 1 : 0);
}

void mmissionshdl_t::go_back()
{
    menu_go_back("mmissionshdl_t", window_item);
}

void mmissionshdl_t::open_equipment(u32 view_id)
{
    play_click();
    // Set before the equipment screen opens, so that the next show of this screen takes the short
    // path in on_wshow.
    returning = true;
    // Stands for the camouflage view, the one left over after the two tests below; handle passes
    // in just these three views.
    menu_gear_t gear = menu_gear_t::camos;
    if (view_id == missions_weapons_view) gear = menu_gear_t::weapons;
    else if (view_id == missions_items_view) gear = menu_gear_t::items;
    menu_open_gear("mmissionshdl_t", gear, missions_return_code);
}

// The base class sees each event first, but its answer is used only for a view with id 0. Events
// this screen does not act on give false.
bool mmissionshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return false;
    // Escape presses the back button, so it takes the same way as a click; a layout without that
    // button goes back directly.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        if (auto* back = dynamic_cast<ui_button_t*>(view_of(missions_back_view))) back->press();
        else go_back();
        return true;
    }
    if (view->id == 0) return base;
    if (code == ui_act_activate) {
        switch (view->id) {
        case missions_back_view: go_back(); return true;
        case missions_start_view:
            // The game type is written before the command is queued, because it has to be in the
            // context when the start is carried out.
            if (selected_path[0]) {
                if (def_obj_t* context = game_get_context())
                    (void)context->set_int("game_type", editor_mode() ? 5 : 3);
                (void)queue_command("start");
            }
            return true;
        case missions_edit_view: (void)queue_command("edit"); return true;
        case missions_new_view:
            // Opened above this screen and needs no selected mission.
            menu_show_window("mmissionshdl_t", "menu_dialog", "edit_select", "/ui/eselect.esc", dialog_layer, ui_show_modal);
            return true;
        case missions_delete_view: ask_delete(); return true;
        default: return false;
        }
    }
    if (code == ui_act_item_selected && view->id == missions_list_view && param) {
        // The row's text is the path that list_missions stored with it, not the name the player
        // sees.
        select_mission(param->item.text);
        return true;
    }
    // The summary views of the gear double as buttons for the equipment screens. Which row was hit
    // does not matter, so a blank one serves too.
    if (code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_first) &&
        (view->id == missions_weapons_view || view->id == missions_items_view || view->id == missions_camos_view)) {
        open_equipment(view->id);
        return true;
    }
    return false;
}

// The delete question gives no call back to this screen; its answer is picked up here.
void mmissionshdl_t::handler()
{
    basehdl_t::handler();
    if (pending_delete) poll_delete();
}
