/*
 * Runs the free hunt screen, where the player picks an area, weather, hour, starting point, gear
 * and a species and density for each slot. Showing the screen rebuilds the mission pool and lists
 * the areas; selecting one comes back through handle() to choose_area(), which loads its player
 * starts and restores the choices stored under keys made from the area's name. Later actions write
 * to the profile's "free_hunt" object, the mission pool or both. start_hunt() turns the slots into
 * species requests, has the AI environment fill "animals" and then issues the start command. The
 * pool must be built before an area is selected, and the starts collected before they are placed
 * on the map.
 */
#include "ui/menus/modes/mfreehunthdl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/base/file_number.h"
#include "module/base/host_table.h"
#include "module/base/level_goals.h"
#include "module/base/map_window.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/base/object_e.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/esc_block.h"
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/gear/meq_itemshdl.h"
#include "ui/menus/gear/meq_weaponshdl.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/modes/mmissionshdl.h"

namespace {

constexpr u32 key_size = 128;                   // a per-area profile key or a game.def path
constexpr u32 text_size = 512;                  // a list entry's mark-up or a view's text
constexpr i32 freehunt_gear_keys = 100;         // "item" and "weapon" values 00 to 99 of the profile
constexpr f32 no_distance = 3.37e38f;           // farther than any start on the map
constexpr const char* player_start_class = "player_start";
constexpr const char* mission_briefing = "@@mm_freehunt@@";
constexpr const char* mission_avatar = "/scripts/profiles/player.esc";
// The bonus rows a free hunt scores: sniper, stealth and the four vital hits.
constexpr i32 freehunt_bonus_rows[] = {0, 1, 5, 6, 7, 8};

// A null view is accepted, so callers can pass the result of view_of() straight in when a layout
// lacks the view.
void set_text(ui_view_t* view, const char* text)
{
    if (view) (void)view->set_value("value", text);
}

// Appends every "player_start" of the node's tree, the node first, then its children in order.
void collect_node(const esc_node_t& node, const char* script, vdatalist_t* starts)
{
    // The class name is compared without regard to case. The node is then built as a real entity,
    // so position and angles come from the object and not from raw script text.
    if (strcasecmp(node.class_name.c_str(), player_start_class) == 0) {
        c_item_t* item = entity_item_from_node(node, script);
        if (const auto* start = dynamic_cast<const object_e*>(entity_of(item))) {
            // The index is the count before the append, so it equals the record's place in the
            // list, which start_at() and the stored start position rely on. A node that yields no
            // object uses up no index: if the second of three fails, the third gets 1.
            const i32 index = static_cast<i32>(starts->get_count());
            if (auto* record = static_cast<player_start_rec_t*>(starts->append())) {
                *record = player_start_rec_t{};
                record->position = start->position;
                record->orientation = ypr_2_cartes(start->angles);
                record->index = index;
            }
        }
        // Position and orientation are copied by now, so the entity can go. The reference is
        // dropped even when the item turned out not to be an object.
        if (item) host->ci_dec_refs(item);
    }
    // Children are visited whether or not the node itself was a start, so nested starts are found
    // too.
    for (const esc_node_t& child : node.children) collect_node(child, script, starts);
}

// The record at index of the start list, or null.
player_start_rec_t* start_at(const vdatalist_t& starts, i32 index)
{
    // The list has no direct access by index, so the records are counted off. A negative index or
    // one past the end matches nothing and gives null.
    i32 at = 0;
    for (void* record = starts.first(); record; record = starts.next(record), ++at)
        if (at == index) return static_cast<player_start_rec_t*>(record);
    return nullptr;
}

// An area that does not state "public" counts as not public and stays off the list.
bool public_area(const def_obj_t* area)
{
    return area->get_bool("public", false);
}

}  // namespace

// Indexed by slot_density, where 0 is none and 3 is high. start_hunt() passes the density less one
// as the group, so the order of the labels matters.
const char* const density_labels[freehunt_densities] = {"@@g_fh_pnone@@", "@@g_fh_plow@@", "@@g_fh_pmid@@",
                                                        "@@g_fh_phigh@@"};
// Names of records in the equipment file, given to a profile that has not used this screen yet;
// restore_gear() passes over a name the file does not have.
const char* const freehunt_default_gear[4] = {"30-06_bolt", "rf_binocs", "map", "cover_scent"};

// Refills the list with the starts of one world script. The list is emptied first, so a false
// result leaves it empty; true means only that the script could be read, and the list may still
// hold nothing.
bool collect_player_starts(const char* path, vdatalist_t* starts)
{
    if (!starts) return false;
    starts->remove_all();
    c_item_t* script = path && path[0] ? host->mm_precache(path) : nullptr;
    const esc_block_t* block = script ? esc_block_lock(script) : nullptr;
    // Two failures meet here: no item at all, or an item whose block could not be locked. Only the
    // second holds a reference that has to be given back.
    if (!block) {
        if (script) host->ci_dec_refs(script);
        return false;
    }
    for (const esc_node_t& node : block->entities) collect_node(node, block->path.c_str(), starts);
    // The nodes belong to the locked block, so the unlock waits until the walk is over, and the
    // reference is dropped only after the unlock.
    esc_block_unlock(script);
    host->ci_dec_refs(script);
    return true;
}

mfreehunthdl_t::mfreehunthdl_t()
{
    // A list without its pool refuses every append: the screen then knows no starts.
    (void)starts.init_mm(sizeof(player_start_rec_t), freehunt_starts_per_block, &start_pool);
    // Here -1 means that the slot has chosen no species; 0 would claim the first species of the
    // list.
    for (i32& selection : slot_selection) selection = -1;
}

// The list was given the address of start_pool when it was set up, so it must be told the address
// again when this object moves; otherwise its appends would go through the old place.
intptr_t mfreehunthdl_t::mem_move(intptr_t delta)
{
    starts.relocate_pool(&start_pool);
    return basehdl_t::mem_move(delta);
}

// ---- Views and keys ---------------------------------------------------------------------------

ui_view_t* mfreehunthdl_t::view_of(u32 id) const
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

// Resolves a drop-down to the list inside it, so callers use one id for plain lists and species
// slots alike. Null when the view is missing or is neither kind.
ui_list_t* mfreehunthdl_t::list_of(u32 id) const
{
    ui_view_t* view = view_of(id);
    if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view)) return dropdown->get_list();
    return dynamic_cast<ui_list_t*>(view);
}

// Looks up the profile's "free_hunt" object anew on each call. It is null without a profile, so
// callers test it before reading or storing a choice.
def_obj_t* mfreehunthdl_t::setup()
{
    pprofile_t* profile = game_get_profile();
    return profile ? profile->get_object("free_hunt") : nullptr;
}

// The format needs exactly one %s, which takes the current area's name: for an area "north",
// "%s_last_time" becomes "north_last_time". The area must therefore be set before a key is made.
void mfreehunthdl_t::area_key(char* out, u32 size, const char* format) const
{
    std::snprintf(out, size, format, area);
}

// Selects a row in place of the player. The screen counts on the selection being reported back to
// handle(), since nothing else here calls choose_area(). Callers take false to mean that the row
// could not be selected and fall back to row 0.
bool mfreehunthdl_t::select_quietly(u32 view_id, i32 index)
{
    return select_muted(list_of(view_id), index);
}

// ---- Showing ----------------------------------------------------------------------------------

void mfreehunthdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(freehunt_start_view);
    (void)set_close_id(freehunt_back_view);
    (void)set_silent_id(freehunt_time_view);
    returning = false;
    starts.remove_all();
    // Mapped only when not already held, so a second create does not take another reference;
    // on_wdestroy() gives it back.
    if (!game_defs) game_defs = host->mm_map("/defs/game.def", 0xa00);
    for (u32 k = 0; k < freehunt_slot_count; ++k) {
        slot_density[k] = 0;
        slot_selection[k] = -1;
        set_text(view_of(freehunt_density_view + k * freehunt_slot_step), density_labels[0]);
    }
    start_point = vec3(0.0f, 0.0f, 0.0f);
    area[0] = '\0';
    // The slider's value is used as a row of time_of_day_labels, so its range is limited to the
    // rows a hunt may start at.
    if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(freehunt_time_view))) {
        slider->min_value = 0;
        slider->max_value = freehunt_last_time_row;
    }
}

void mfreehunthdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    item_ref_reset(&game_defs);
    starts.remove_all();
}

void mfreehunthdl_t::on_whide()
{
    meq_camoshdl_t::hide_and_save_profile(this);
}

// Has two paths. Coming back from an equipment screen only refreshes and stores the gear, so the
// mission and choices stay as they were. Otherwise all is rebuilt in order: gear, mission pool,
// area list, then the stored area, whose selection fills the rest of the screen.
void mfreehunthdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    if (returning) {
        returning = false;
        store_gear();
        return;
    }
    // The gear is emptied first because restore_gear() only adds; without this, whatever the
    // profile carried before would be mixed with the free hunt's own set.
    if (pprofile_t* profile = game_get_profile()) profile->gear.clear();
    def_obj_t* choices = setup();
    {
        // The inner scope ends the lock on the equipment file as soon as the records have been
        // copied.
        res_lock_t equipment("/defs/equipment.def", 0xa00);
        restore_gear(choices, equipment.get<def_pool_t>());
    }
    // This clears the mission pool, so it must come before the area is selected: choose_area()
    // writes the area, weather and start into that same pool.
    build_mission();

    ui_list_t* areas = list_of(freehunt_areas_view);
    if (areas) {
        areas->clear();
        res_lock_t defs(game_defs);
        const def_pool_t* game_def = defs.get<def_pool_t>();
        const def_obj_t* map_areas = game_def ? game_def->find("map_areas") : nullptr;
        for (i32 i = 0; map_areas && i < map_areas->count(); ++i) {
            const def_obj_t* child = map_areas->get(i);
            // Skipped areas take no row, so the stored "last_map" counts listed rows, not records
            // of "map_areas". If the first of three areas is hidden, the second is row 0 and is
            // stored as 1.
            if (!public_area(child) || !room_for_herds(child)) continue;
            ui_list_item_t item;
            // The row shows the display name, or the record's name when there is none. The item's
            // text is the record's name in both cases, since choose_area() uses it as the lookup
            // key.
            const char* shown = child->get_value("name");
            item.pml = shown && shown[0] ? shown : child->get_name();
            item.text = child->get_name();
            item.active = true;
            item.mask = ui_item_pml | ui_item_active | ui_item_text;
            (void)areas->insert_item(&item, areas->item_count());
        }
    }

    // The former value is kept and put back, not simply set to false, because choose_area() does
    // the same while this method's own muting is still in force.
    const bool was_muted = mute;
    mute = true;
    // "last_map" counts from 1 so that 0 can mean no choice yet: a stored 3 selects row 2. A value
    // below 1, or a row that can no longer be selected, falls back to the first area.
    const i32 last_map = choices ? choices->get_int("last_map", 0) : 0;
    if (last_map < 1 || !select_quietly(freehunt_areas_view, last_map - 1)) (void)select_quietly(freehunt_areas_view, 0);
    const bool dangerous = choices && choices->get_int("last_dangerous_animals", 0) != 0;
    if (auto* toggle = dynamic_cast<ui_button_t*>(view_of(freehunt_dangerous_view))) (void)toggle->set_checked(dangerous);
    // The setting is written to the mission here as well, because build_mission() has just emptied
    // the pool and the stored choice would otherwise not be in it.
    if (def_obj_t* general = game_get_dpool() ? game_get_dpool()->find("general") : nullptr)
        (void)general->set_bool("dangerous_animals", dangerous);
    mute = was_muted;
    store_gear();
}

const char* mfreehunthdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    // The buffer is static because its address is returned to the caller; the next species hint
    // overwrites it.
    static char hint[text_size];
    // A species entry's hint is the species' name: its text up to the first '|'.
    const u32 id = view ? view->id : 0;
    if (param && param->item.text && id >= freehunt_species_view &&
        id < freehunt_species_view + freehunt_slot_count * freehunt_slot_step) {
        // The text was made by fill_species_slots() as "name|record", so cutting at the bar leaves
        // the display name. Without a bar the whole text is used, and 511 characters are kept at
        // most.
        const char* bar = std::strchr(param->item.text, '|');
        const size_t length = bar ? static_cast<size_t>(bar - param->item.text) : std::strlen(param->item.text);
        const size_t kept = length < sizeof hint - 1 ? length : sizeof hint - 1;
        std::memcpy(hint, param->item.text, kept);
        hint[kept] = '\0';
        return hint;
    }
    return basehdl_t::get_hint_text(view, param);
}

// ---- The mission and the gear -----------------------------------------------------------------

void mfreehunthdl_t::restore_gear(def_obj_t* choices, const def_pool_t* equipment)
{
    // Without a profile or stored choices nothing is added, and the gear stays as empty as
    // on_wshow() left it.
    pprofile_t* profile = game_get_profile();
    if (!profile || !choices) return;
    // Copies an equipment record into the profile's gear, so a changed scope does not touch the
    // shared file. A null scope keeps the one the record has.
    auto take = [&](const char* name, const char* scope) {
        const def_obj_t* record = equipment ? equipment->find(name) : nullptr;
        if (!record) return;   // a record the equipment file lost is passed over
        def_obj_t* taken = def_pool_t::new_object(record->get_name());
        if (!taken) return;
        // The tests run in order and stop at the first failure. The gear takes the copy over only
        // when add_object() succeeds, so in every other case it is still ours to delete.
        if (!taken->clone(record) || (scope && !taken->set_value("scope", scope)) || !profile->gear.add_object(taken))
            delete taken;
    };
    // A "last_map" of 0 marks a first visit: the default gear is handed out and the mark set to 1,
    // so that later visits read the stored gear, even when the player has emptied it.
    if (equipment && choices->get_int("last_map", 0) == 0) {
        for (const char* name : freehunt_default_gear) take(name, nullptr);
        (void)choices->set_int("last_map", 1);
        return;
    }
    // Reading stops at the first index without a value, so the entries must be numbered from 0
    // without gaps, as store_gear() writes them.
    for (i32 i = 0; const char* name = choices->get_value("item", i); ++i) take(name, nullptr);
    for (i32 i = 0; const char* value = choices->get_value("weapon", i); ++i) {
        char name[64];
        // A weapon is stored as "name" or "name|scope". For "rifle|sight" the length is 5, "rifle"
        // is looked up and "sight" becomes its scope; without a bar the scope passed is null.
        const char* bar = std::strchr(value, '|');
        const size_t length = bar ? static_cast<size_t>(bar - value) : std::strlen(value);
        const size_t kept = length < sizeof name - 1 ? length : sizeof name - 1;
        std::memcpy(name, value, kept);
        name[kept] = '\0';
        take(name, bar ? bar + 1 : nullptr);
    }
}

void mfreehunthdl_t::build_mission()
{
    def_pool_t* dpool = game_get_dpool();
    if (!dpool) return;
    dpool->clear();
    // The pool was emptied just above, so asking find() to create the record gives a fresh
    // "general" without values of an earlier mission.
    def_obj_t* general = dpool->find("general", -1, true);
    def_obj_t* goals = dpool->find("goals", -1, true);
    if (!general || !goals) return;
    (void)general->set_value("briefing", mission_briefing);
    (void)general->set_value("avatar", mission_avatar);
    (void)general->set_int("time", freehunt_built_time);
    // The wind starts as a unit vector along negative z and just one of the three angles is
    // random, so each rebuild of the mission gives a new direction.
    const vec3 wind = normal_rotate(vec3(0.0f, 0.0f, -1.0f), vec3(0.0f, host->sys_rand() * 360.0f, 0.0f));
    (void)general->set_point("wind_dir", &wind.x);
    // The numbers are rows of level_goal_table, and the key is built from the row's own key.
    // Reordering that table would change which bonuses are switched on here.
    for (i32 row : freehunt_bonus_rows) {
        char key[64];
        std::snprintf(key, sizeof key, "bonus_%s", level_goal_table[row].key);
        (void)goals->set_bool(key, true);
    }
    for (const char* slot : {"slot0", "slot1", "slot2"}) (void)goals->set_value(slot, "*");
}

void mfreehunthdl_t::store_gear()
{
    // Done before the early return, so the summary is refreshed even when there is no profile to
    // store the gear in.
    mmissionshdl_t::show_gear_summary(window_item);
    pprofile_t* profile = game_get_profile();
    def_obj_t* choices = setup();
    if (!profile || !choices) return;
    // Old entries are removed before the new ones are written. If five items were stored and three
    // are carried now, entries 3 and 4 would remain and restore_gear() would hand them out again.
    // Index -1 covers a value stored without a number.
    for (const char* key : {"item", "weapon"})
        for (i32 i = -1; i < freehunt_gear_keys; ++i) (void)choices->remove(key, i);
    res_lock_t equipment("/defs/equipment.def", 0xa00);
    const def_pool_t* records = equipment.get<def_pool_t>();
    // Weapons and items are counted apart, so each key gets its own unbroken numbering whatever
    // the order of the gear.
    i32 weapons = 0, items = 0;
    for (i32 i = 0; i < profile->gear.count(); ++i) {
        const def_obj_t* object = profile->gear.get(i);
        if (object->based_on("weapon_base")) {
            const char* scope = object->get_dvalue("scope", "");
            // The scope is written only when it is named and the equipment file has a record for
            // it. Otherwise the weapon is stored by name alone and gets the scope of its own
            // record when restored.
            const bool known = scope[0] && records && records->find(scope);
            char value[text_size];
            std::snprintf(value, sizeof value, "%s%s%s", object->get_name(), known ? "|" : "", known ? scope : "");
            (void)choices->set_value("weapon", value, weapons++);
        } else {
            (void)choices->set_value("item", object->get_name(), items++);
        }
    }
}

// ---- The area ---------------------------------------------------------------------------------

void mfreehunthdl_t::choose_area(const char* key, i32 index)
{
    // The name is set first because area_key() reads it for every profile key used below. A null
    // name becomes "", which then finds no area record.
    strncpy_term(area, key ? key : "", sizeof area);
    def_obj_t* choices = setup();
    if (choices) (void)choices->set_int("last_map", index + 1);
    def_pool_t* dpool = game_get_dpool();
    def_obj_t* general = dpool ? dpool->find("general", -1, true) : nullptr;
    if (general) (void)general->set_value("area", area);

    // The lock is held to the end of the method, since the area and weather records used
    // throughout point into the locked file.
    res_lock_t defs(game_defs);
    const def_pool_t* game_def = defs.get<def_pool_t>();
    // An area name the level refuses names no area here either (mission_area).
    const def_obj_t* area_object = mission_area(game_def, area);
    char path[key_size];
    std::snprintf(path, sizeof path, "map_areas.%s.weather", area);
    const def_obj_t* weathers = area_object ? area_object->find("weather") : nullptr;
    // The list is cleared even when the area has no weathers, so those of the area shown before
    // cannot be chosen for this one.
    if (ui_list_t* list = list_of(freehunt_weathers_view)) {
        list->clear();
        for (i32 i = 0; weathers && i < weathers->count(); ++i) {
            const def_obj_t* child = weathers->get(i);
            ui_list_item_t item;
            const char* shown = child->get_value("name");
            item.pml = shown && shown[0] ? shown : child->get_name();
            item.text = child->get_name();
            item.active = true;
            item.mask = ui_item_pml | ui_item_active | ui_item_text;
            (void)list->insert_item(&item, list->item_count());
        }
    }
    // Reported before the buffer is reused: path still names the weather section here, and from
    // the next formatting on it names the area itself.
    if (!weathers) error("cannot find %s", path);
    // Hidden until select_start_position() shows it again, so an area without starts has no marker
    // left over from the last one.
    if (ui_view_t* marker = view_of(freehunt_marker_view)) marker->show(false);

    std::snprintf(path, sizeof path, "map_areas.%s", area);
    // Must run before the slots are restored below: it fills the lists they select from and
    // decides which density buttons are active. An empty string offers no species.
    fill_species_slots(area_object ? area_object->get_dvalue("freehunt_species", "") : "");
    char script[key_size];
    // snprintf returns the length the full path would have, so a path that does not fit is caught
    // here and treated like a missing area: the starts are emptied and not read from a shortened
    // path.
    if (area_object && std::snprintf(script, sizeof script, "%s/world.esc", area_object->get_dvalue("path", "")) <
                           static_cast<i32>(sizeof script))
        (void)collect_player_starts(script, &starts);
    else
        starts.remove_all();
    // The map positions are worked out before a start is selected, because the marker is placed
    // from them.
    place_starts_on_map(area_object);
    if (!area_object) error("cannot find %s", path);

    const bool was_muted = mute;
    mute = true;
    char key_text[key_size];
    // The choices are the profile's: a number out of range there is named with its file.
    char profile_path[key_size];
    pprofile_t* profile = game_get_profile();
    if (!profile || !profile->get_path(profile_path, sizeof profile_path))
        strncpy_term(profile_path, "the profile", sizeof profile_path);
    char field[key_size + 16];
    if (!starts.empty()) {
        area_key(key_text, sizeof key_text, "%s_last_start_position");
        // The stored index is forced into the list: with 5 starts, a stored 9 becomes 4 and a
        // negative number becomes 0. The start then exists even if the area has lost some since.
        i32 chosen = choices ? choices->get_int(key_text, 0) : 0;
        if (chosen < 0) chosen = 0;
        if (chosen >= static_cast<i32>(starts.get_count())) chosen = static_cast<i32>(starts.get_count()) - 1;
        if (const player_start_rec_t* start = start_at(starts, chosen)) {
            select_start_position(start);
            start_point = start->position;
        }
    } else if (dpool) {
        // The start of the area shown before is no start of this one: the level then stands the
        // hunter on the area's own first start.
        (void)dpool->remove_object("start_positions");
    }

    for (u32 k = 0; k < freehunt_slot_count; ++k) {
        const u32 dropdown_id = freehunt_species_view + k * freehunt_slot_step;
        ui_view_t* density_button = view_of(freehunt_density_view + k * freehunt_slot_step);
        if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(dropdown_id))) (void)dropdown->select_item(0);
        // fill_species_slots() activates as many buttons as the area has species to offer. With
        // two species, slots 0 and 1 restore their choices and the others take the branch that
        // clears them.
        if (density_button && density_button->active) {
            area_key(key_text, sizeof key_text, "%s_last_slot");
            // The player's stored species goes before the area's suggestion for the slot, and -1
            // stands for neither. A row that cannot be selected falls back to the first one.
            const i32 fallback_slot = area_object ? area_object->get_int("freehunt_slot", -1, static_cast<i32>(k)) : -1;
            slot_selection[k] = choices ? choices->get_int(key_text, fallback_slot, static_cast<i32>(k)) : fallback_slot;
            if (slot_selection[k] != -1 && !select_quietly(dropdown_id, slot_selection[k]))
                (void)select_quietly(dropdown_id, 0);
            // Densities index the labels: each is held to none .. high.
            constexpr i32 high = static_cast<i32>(freehunt_densities) - 1;
            // The text in field only names the value in a report; for slot 2 it ends in
            // "freehunt_density02". The lookup itself uses the key and the slot number.
            area_key(field, sizeof field, "map_areas.%s.freehunt_density");
            std::snprintf(field + std::strlen(field), sizeof field - std::strlen(field), "%02u", k);
            i32 fallback_density = 0;
            (void)file_checked_int(this, area_object, "freehunt_density", static_cast<i32>(k), 0, high, 0, "/defs/game.def",
                                   field, &fallback_density);
            area_key(key_text, sizeof key_text, "%s_last_density");
            std::snprintf(field, sizeof field, "free_hunt.%s%02u", key_text, k);
            // The area's own density serves as the default for the player's stored one, and it
            // stands unchanged when there is no profile to ask.
            i32 density = fallback_density;
            if (choices)
                (void)file_checked_int(this, choices, key_text, static_cast<i32>(k), 0, high, fallback_density,
                                       profile_path, field, &density);
            slot_density[k] = density;
        } else {
            // A slot the area cannot fill chooses nothing, so it takes no species from the others.
            slot_density[k] = 0;
            slot_selection[k] = -1;
        }
        set_text(density_button, density_labels[slot_density[k]]);
        if (ui_view_t* dropdown = view_of(dropdown_id)) dropdown->activate(slot_density[k] != 0);
        if (slot_density[k] == 0) show_no_species(k);
    }
    // Waits until all slots are restored, because whether a row may be chosen in one slot depends
    // on the selections of the others.
    update_species_slots();

    area_key(key_text, sizeof key_text, "%s_last_time");
    std::snprintf(field, sizeof field, "free_hunt.%s", key_text);
    i32 time = freehunt_default_time;
    if (choices)
        (void)file_checked_int(this, choices, key_text, -1, 0, freehunt_last_time_row, freehunt_default_time,
                               profile_path, field, &time);
    if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(freehunt_time_view))) (void)slider->set_value(time, true);
    area_key(key_text, sizeof key_text, "%s_last_weather");
    // The stored number is a row of this area's weather list. If the list has become shorter and
    // the row cannot be selected, the first weather is taken.
    const i32 weather = choices ? choices->get_int(key_text, 0) : 0;
    if (!select_quietly(freehunt_weathers_view, weather)) (void)select_quietly(freehunt_weathers_view, 0);
    mute = was_muted;
}

// Tells whether each start has another start at least the required distance away. A lone start has
// only itself to compare with, at distance 0. An area whose script cannot be read, or that has no
// starts, passes. The member list serves as scratch space and is left empty, so this must not run
// once an area has been chosen.
bool mfreehunthdl_t::room_for_herds(const def_obj_t* area_object)
{
    char script[key_size];
    if (std::snprintf(script, sizeof script, "%s/world.esc", area_object->get_dvalue("path", "")) >=
            static_cast<i32>(sizeof script) ||
        !collect_player_starts(script, &starts))
        return true;
    bool every = true;
    for (const void* at = starts.first(); at && every; at = starts.next(at)) {
        const vec3 from = static_cast<const player_start_rec_t*>(at)->position;
        bool far = false;
        for (const void* other = starts.first(); other && !far; other = starts.next(other)) {
            const vec3 d = static_cast<const player_start_rec_t*>(other)->position - from;
            // Squared lengths are compared, which spares the root; the limit is therefore a
            // squared distance as well.
            far = d.x * d.x + d.y * d.y + d.z * d.z >= freehunt_too_near_sq;
        }
        every = far;
    }
    // The records belong to the area just tested, and left in place they would pass for starts of
    // the chosen one.
    starts.remove_all();
    return every;
}

void mfreehunthdl_t::place_starts_on_map(const def_obj_t* area_object)
{
    ui_view_t* map = view_of(freehunt_map_view);
    if (!area_object || !map) return;
    char text[text_size];
    std::snprintf(text, sizeof text, "<img src=%s xscale=stretch yscale=stretch>", area_object->get_dvalue("map_shd_ui", ""));
    set_text(map, text);
    // The limits begin at zero, so if nothing is read into them both spans are 0 and the scales
    // below become 0 as well.
    f32 lim[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    (void)map_window_read(area_object, lim, "mfreehunthdl_t");
    const ui_rect_t r = map->rect;
    const f32 world_width = lim[1] - lim[0];
    const f32 world_depth = lim[2] - lim[3];
    // The window's edges lie on the view's: x l0 on its left edge and l1 on its right, z l3 on
    // its top edge and l2 on its bottom (the map's y grows upward). The ratios keep their signs,
    // so the window alone says which way is up: the shipped areas put their north edge (the
    // smaller z) at the top. A map without a world window (or with one the world cannot hold)
    // shows every start at its corner rather than dividing by 0.
    const f32 sx = std::fabs(world_width) > 0.0f ? (r.right - r.left) / world_width : 0.0f;
    const f32 sy = std::fabs(world_depth) > 0.0f ? (r.bottom - r.top) / world_depth : 0.0f;
    for (void* at = starts.first(); at; at = starts.next(at)) {
        auto* start = static_cast<player_start_rec_t*>(at);
        // With a view from left 0 to right 100 and a window from x 0 to 1000, sx is 0.1 and a
        // start at x 250 lands at 25. With top 100, bottom 0, l3 -500 and l2 500, sy is -0.1 and a
        // start at z -300 lands at 100 - 0.1 * 200 = 80.
        start->map_x = r.left + sx * (start->position.x - lim[0]);
        start->map_y = r.top + sy * (start->position.z - lim[3]);
    }
}

// ---- Species slots ----------------------------------------------------------------------------

void mfreehunthdl_t::fill_species_slots(const char* allowed)
{
    // Gives every slot the same rows: all species in file order, including those the area does not
    // offer. Row numbers thus equal species numbers in each list, which lets
    // update_species_slots() compare the selection of one slot with the rows of another.
    res_lock_t defs(game_defs);
    const def_pool_t* game_def = defs.get<def_pool_t>();
    const def_obj_t* species = game_def ? game_def->find("species") : nullptr;
    if (!species) {
        error("corrupted game.def. Missing species section");
        return;
    }
    for (u32 k = 0; k < freehunt_slot_count; ++k)
        if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(freehunt_species_view + k * freehunt_slot_step)))
            dropdown->clear();
    const char* text = allowed ? allowed : "";
    u32 allowed_count = 0;
    for (i32 i = 0; i < species->count(); ++i) {
        const def_obj_t* one = species->get(i);
        // An empty text allows nothing and a leading '*' allows all; otherwise the record's name
        // has to occur in the text.
        const bool ok = text[0] && (text[0] == '*' || std::strstr(text, one->get_name()));
        if (ok) ++allowed_count;
        char pml[text_size];
        char key[text_size];
        std::snprintf(pml, sizeof pml, "%s|%s|%s|%s", one->get_dvalue("slot_empty", ""), one->get_dvalue("slot_full", ""),
                      one->get_dvalue("slot_glow", ""), one->get_dvalue("name", ""));
        // The text carries both names: get_hint_text() reads the part before the bar, start_hunt()
        // the part after it.
        std::snprintf(key, sizeof key, "%s|%s", one->get_dvalue("name", ""), one->get_name());
        ui_list_item_t item;
        item.pml = pml;
        item.text = key;
        // The data is the species number, or -1 for a species not offered here. The field is
        // unsigned, so readers cast it back to i32 before comparing it with -1.
        item.data = ok ? static_cast<u32>(i) : static_cast<u32>(-1);
        item.active = true;
        item.mask = ui_item_pml | ui_item_text | ui_item_data | ui_item_active;
        for (u32 k = 0; k < freehunt_slot_count; ++k)
            if (ui_list_t* list = list_of(freehunt_species_view + k * freehunt_slot_step))
                (void)list->insert_item(&item, list->item_count());
    }
    // There are as many usable slots as species on offer, since one species can be chosen in only
    // one slot: with two allowed, slots 0 and 1 are active and the rest are not.
    for (u32 k = 0; k < freehunt_slot_count; ++k)
        if (ui_view_t* button = view_of(freehunt_density_view + k * freehunt_slot_step)) button->activate(k < allowed_count);
}

// A slot that hunts nothing shows the empty slot's picture, not the species its list last showed:
// six slots of one area that offers a single species would otherwise all name it.
void mfreehunthdl_t::show_no_species(u32 slot)
{
    auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(freehunt_species_view + slot * freehunt_slot_step));
    ui_button_t* button = dropdown ? dropdown->get_button() : nullptr;
    if (button) dropdown->set_button_text(button, freehunt_no_species);
}

// A row can be chosen when the area offers its species and no other slot has taken it. If slot 0
// holds species 3, row 3 is closed in the other lists but stays open in slot 0's own, because a
// slot is not compared with itself.
void mfreehunthdl_t::update_species_slots()
{
    for (u32 i = 0; i < freehunt_slot_count; ++i) {
        ui_list_t* list = list_of(freehunt_species_view + i * freehunt_slot_step);
        for (u32 j = 0; list && j < list->item_count(); ++j) {
            ui_list_item_t item;
            // The mask states which fields are wanted when reading and, further down, which are
            // changed when writing; setting only the active flag leaves the row's picture, text
            // and data alone.
            item.mask = ui_item_data;
            if (!list->get_item(j, &item)) break;
            bool taken = false;
            for (u32 m = 0; m < freehunt_slot_count; ++m)
                if (m != i && slot_selection[m] == static_cast<i32>(j)) taken = true;
            ui_list_item_t change;
            change.active = !taken && static_cast<i32>(item.data) != -1;
            change.mask = ui_item_active;
            (void)list->set_item(j, &change);
        }
    }
}

void mfreehunthdl_t::step_density(u32 slot)
{
    const u32 dropdown_id = freehunt_species_view + slot * freehunt_slot_step;
    // Each press goes one step on and wraps: none, low, mid, high, then none again.
    slot_density[slot] = (slot_density[slot] + 1) % static_cast<i32>(freehunt_densities);
    char key[key_size];
    area_key(key, sizeof key, "%s_last_density");
    if (def_obj_t* choices = setup()) (void)choices->set_int(key, slot_density[slot], static_cast<i32>(slot));
    set_text(view_of(freehunt_density_view + slot * freehunt_slot_step), density_labels[slot_density[slot]]);
    if (ui_view_t* dropdown = view_of(dropdown_id)) dropdown->activate(slot_density[slot] != 0);
    if (slot_density[slot] == 0) {
        // A slot set to none gives its species back, and the refresh opens that row in the other
        // slots. The species stored in the profile is not touched here.
        slot_selection[slot] = -1;
        update_species_slots();
        show_no_species(slot);
        return;
    }
    // The entry shown stays chosen when it may be; else the first entry that may be.
    ui_list_t* list = list_of(dropdown_id);
    if (!list) return;
    ui_list_item_t item;
    item.mask = ui_item_active | ui_item_data;
    // The shown row is selected again on purpose: setting the density to none reset slot_selection
    // to -1, and the selection's report to handle() records the species anew and closes it for the
    // others.
    if (list->selection >= 0 && list->get_item(static_cast<u32>(list->selection), &item) && item.active) {
        (void)select_quietly(dropdown_id, list->selection);
        return;
    }
    // Reached when the shown row was taken by another slot meanwhile or is not offered here. If no
    // row is free, the slot keeps its density without a new selection.
    for (u32 j = 0; j < list->item_count(); ++j)
        if (list->get_item(j, &item) && item.active && static_cast<i32>(item.data) != -1) {
            (void)select_quietly(dropdown_id, static_cast<i32>(j));
            return;
        }
}

// ---- Starts -----------------------------------------------------------------------------------

void mfreehunthdl_t::select_start_position(const player_start_rec_t* start)
{
    // Puts the marker on the start, remembers its index for the area and makes it the mission's
    // single start. It does not touch start_point, which the callers set themselves.
    if (!start) return;
    if (ui_view_t* marker = view_of(freehunt_marker_view)) {
        marker->show(true);
        // move_to takes the top-left corner with y growing downward.
        marker->move_to(start->map_x - marker->rect.width() * 0.5f, ui_screen_y(start->map_y + marker->rect.height() * 0.5f));
    }
    char key[key_size];
    area_key(key, sizeof key, "%s_last_start_position");
    if (def_obj_t* choices = setup()) (void)choices->set_int(key, start->index);
    def_pool_t* dpool = game_get_dpool();
    def_obj_t* positions = dpool ? dpool->find("start_positions", -1, true) : nullptr;
    if (!positions) return;
    // Emptied first, so that the level finds just this start and not the ones chosen before it.
    positions->clear();
    def_obj_t* one = def_pool_t::new_object("start_position");
    if (!one) return;
    // Once added, the object belongs to "start_positions", and the pointer is used below only to
    // fill it in. If adding fails, it must be deleted here.
    if (!positions->add_object(one)) {
        delete one;
        return;
    }
    (void)one->set_point("position", &start->position.x);
    (void)one->set_point("orientation", &start->orientation.x);
}

// Picks the start nearest to the clicked point, however far away it is, comparing squared
// distances in the map's coordinates. An area without starts leaves the selection as it is.
void mfreehunthdl_t::choose_start_at(f32 x, f32 y)
{
    const player_start_rec_t* nearest = nullptr;
    f32 best = no_distance;
    for (const void* at = starts.first(); at; at = starts.next(at)) {
        const auto* start = static_cast<const player_start_rec_t*>(at);
        const f32 dx = start->map_x - x;
        const f32 dy = start->map_y - y;
        const f32 d = dx * dx + dy * dy;
        if (d < best) {   // strictly nearer: on a tie the earlier start stays
            best = d;
            nearest = start;
        }
    }
    if (!nearest) return;
    select_start_position(nearest);
    // Kept apart from the mission's start record because start_hunt() hands this position to the
    // AI when it places the herds.
    start_point = nearest->position;
}

// ---- Start, back, equipment -------------------------------------------------------------------

void mfreehunthdl_t::start_hunt()
{
    if (def_obj_t* context = game_get_context()) (void)context->set_int("game_type", 1);
    // Requests are packed without gaps: if only slots 0 and 2 have a density, they become requests
    // 0 and 1, and request_count is 2.
    freehunt_species_t requests[freehunt_slot_count] = {};
    u32 request_count = 0;
    for (u32 k = 0; k < freehunt_slot_count; ++k) {
        if (slot_density[k] == 0) continue;
        auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(freehunt_species_view + k * freehunt_slot_step));
        ui_list_item_t item;
        if (!dropdown || !dropdown->get_selected_item(&item)) continue;
        // A species the area does not offer (a choice stored for another set of species) is
        // not asked for.
        if (static_cast<i32>(item.data) == -1) continue;
        // The part after the bar is the species' record name, which the request needs in place of
        // the display name.
        const char* bar = std::strchr(item.text, '|');
        strncpy_term(requests[request_count].name, bar ? bar + 1 : "", sizeof requests[request_count].name);
        // Density 0 was skipped above, so low, mid and high become groups 0, 1 and 2.
        requests[request_count].group = slot_density[k] - 1;
        ++request_count;
    }
    def_pool_t* dpool = game_get_dpool();
    def_obj_t* animals = dpool ? dpool->find("animals", -1, true) : nullptr;
    // Emptied before the AI adds its herds, so pressing start again does not keep those of the
    // last attempt.
    if (animals) animals->clear();

    game_bridge_t* bridge = game_get_bridge();
    c_item_t* ai_item = bridge ? bridge->get(slot_ai_environment) : nullptr;
    void* locked = ai_item ? cache_item_lock(ai_item) : nullptr;
    // The locked item may be something other than an AI environment; ai is then null and no herds
    // are placed, but the lock is still released below.
    auto* ai = dynamic_cast<ai_environment_t*>(static_cast<entity_base_t*>(locked));
    if (ai && animals) {
        // The population places its herds on the area's starts.
        const u32 count = starts.get_count();
        // With no starts nothing is allocated and the request goes out with a count of 0, so a
        // null pointer means lack of memory only when count is not 0.
        auto* candidates = count ? static_cast<freehunt_node_t*>(host->mem_sys_alloc(sizeof(freehunt_node_t) * count))
                                 : nullptr;
        if (count && !candidates) {
            error("cannot start the free hunt: no memory for %u starts", count);
        } else {
            u32 n = 0;
            for (const void* at = starts.first(); at; at = starts.next(at), ++n)
                candidates[n] = freehunt_node_t{static_cast<const player_start_rec_t*>(at)->position, 0};
            // Held until spawn_freehunt() returns, because the request carries a pointer into the
            // locked file. The candidates and species arrays likewise have to outlast the call.
            res_lock_t defs(game_defs);
            const def_obj_t* general = dpool->find("general");
            freehunt_request_t request;
            request.output = animals;
            request.game_def = defs.get<def_pool_t>();
            request.candidates = candidates;
            request.candidate_count = count;
            request.start = start_point;
            request.species = requests;
            request.species_count = request_count;
            request.hour = mission_time_hour(general, 0.0f) + 5.0f;   // the hour the level starts at
            ai->spawn_freehunt(request);
        }
        host->mem_sys_free(candidates);
    }
    if (locked) cache_item_unlock(ai_item);
    // Runs whichever way the steps above went, so the hunt starts even when no herds could be
    // placed.
    host->cmd_execute("start");
}

void mfreehunthdl_t::open_equipment(u32 view_id)
{
    play_click();
    // Set before the other window opens; the next on_wshow() sees it and keeps the mission and all
    // choices, refreshing only the gear.
    returning = true;
    menu_gear_t gear = menu_gear_t::camos;
    if (view_id == freehunt_weapons_view) gear = menu_gear_t::weapons;
    else if (view_id == freehunt_items_view) gear = menu_gear_t::items;
    menu_open_gear("mfreehunthdl_t", gear, freehunt_return_code);
}

void mfreehunthdl_t::go_back()
{
    menu_show_window("mfreehunthdl_t", "menu", "main", "/ui/mmain.esc");
}

// ---- Actions ----------------------------------------------------------------------------------

bool mfreehunthdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    // The base gets each action first, but its answer is returned only for views without an id;
    // for the others the result tells whether this screen dealt with the action.
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        // Escape goes through the back button when there is one, so both ways of leaving take the
        // same route; go_back() is called directly only when the layout lacks the button.
        if (auto* back = dynamic_cast<ui_button_t*>(view_of(freehunt_back_view))) back->press();
        else go_back();
        return true;
    }
    if (view->id == 0) return base;
    const u32 id = view->id;
    // A drop-down's list reports its selection with its own id: the slot is the drop-down's.
    i32 slot = -1;
    for (u32 k = 0; k < freehunt_slot_count; ++k) {
        const u32 dropdown_id = freehunt_species_view + k * freehunt_slot_step;
        const ui_view_t* dropdown = view_of(dropdown_id);
        if (id == dropdown_id || (dropdown && view->group == dropdown)) slot = static_cast<i32>(k);
    }
    if (code == ui_act_activate) {
        switch (id) {
        case freehunt_back_view: go_back(); return true;
        case freehunt_start_view: start_hunt(); return true;
        case freehunt_time_view: {
            // The row is limited before use because it indexes time_of_day_labels below; a missing
            // parameter counts as row 0.
            i32 row = param ? param->value : 0;
            if (row < 0) row = 0;
            if (row > freehunt_last_time_row) row = freehunt_last_time_row;   // the last hunt starts at 20:00
            char key[key_size];
            area_key(key, sizeof key, "%s_last_time");
            if (def_obj_t* choices = setup()) (void)choices->set_int(key, row);
            if (def_obj_t* general = game_get_dpool() ? game_get_dpool()->find("general", -1, true) : nullptr)
                (void)general->set_int("time", row);
            set_text(view_of(freehunt_time_label_view), time_of_day_labels[row]);
            return true;
        }
        case freehunt_dangerous_view: {
            const bool on = param && param->checked;
            if (def_obj_t* choices = setup()) (void)choices->set_int("last_dangerous_animals", on ? 1 : 0);
            if (def_obj_t* general = game_get_dpool() ? game_get_dpool()->find("general", -1, true) : nullptr)
                (void)general->set_bool("dangerous_animals", on);
            return true;
        }
        default: break;
        }
        for (u32 k = 0; k < freehunt_slot_count; ++k)
            if (id == freehunt_density_view + k * freehunt_slot_step) {
                step_density(k);
                return true;
            }
        return false;
    }
    if (code == ui_act_item_selected && param) {
        if (id == freehunt_areas_view) {
            // The text is the area's record name and the index its row in the list, which
            // choose_area() stores plus one.
            choose_area(param->item.text, param->item.index);
            return true;
        }
        if (id == freehunt_weathers_view) {
            char key[key_size];
            area_key(key, sizeof key, "%s_last_weather");
            if (def_obj_t* choices = setup()) (void)choices->set_int(key, param->item.index);
            if (def_obj_t* general = game_get_dpool() ? game_get_dpool()->find("general", -1, true) : nullptr)
                (void)general->set_value("weather", param->item.text);
            return true;
        }
        if (slot >= 0) {
            // The data is the species number, equal to the row, or -1 for a species the area does
            // not offer, which leaves the slot without a choice. The other slots' lists must be
            // refreshed afterwards, since this species is now taken and the former one is free.
            slot_selection[slot] = static_cast<i32>(param->item.data);
            char key[key_size];
            area_key(key, sizeof key, "%s_last_slot");
            if (def_obj_t* choices = setup()) (void)choices->set_int(key, slot_selection[slot], slot);
            update_species_slots();
            return true;
        }
        return false;
    }
    if (code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_first)) {
        if (id == freehunt_weapons_view || id == freehunt_items_view || id == freehunt_camos_view) {
            open_equipment(id);
            return true;
        }
        // A click on the map moves the start but still returns false, unlike the equipment views
        // above.
        if (id == freehunt_map_view) choose_start_at(param->mouse.x, param->mouse.y);
        return false;
    }
    return false;
}
