/*
 * Edits which equipment a mission allows and preselects, as one-character marks in the bound
 * record. A category key holds "+" for all available, "-" for none or "*" for a choice per record;
 * in the last case "<category>(<record>)" keys hold the record's own "+", "-" or "*", and "*" may
 * be followed by a scope's name. show_group fills the lists for one group, show_category picks the
 * category whose records are listed, and the toggles and preselect change marks, then redraw
 * records and summary. Choosing a scope spans several calls: preselect opens a pop-up, handler
 * waits for it to hide, and complete_scope writes the result.
 */
#include "editor/egearhdl.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "editor/eprop_views.h"
#include "editor/eweaponscopehdl.h"
#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* equipment_def_path = "/defs/equipment.def";
constexpr const char* group_path = "gear_categories.%s";
constexpr const char* weapons_group = "weapons";
constexpr const char* eqitems_group = "eqitems";
constexpr const char* secondary_key = "secondary_slot";
constexpr const char* scopes_key = "scopes";
constexpr const char* pop_group = "edit_pop";
constexpr const char* pop_name = "weaponscope";
constexpr const char* pop_layout = "/ui/eweaponscope.esc";
constexpr i32 pop_layer = 2;                       // above the dialogs of "edit_dlg"
constexpr u32 path_size = 64;                      // bytes of "gear_categories.<group>"
constexpr u32 value_size = 80;                     // bytes of a record value: the mark and a scope name
constexpr u32 row_size = 512;                      // bytes of a row of list 210
constexpr u32 summary_size = 256;                  // bytes of a summary line

constexpr const char* state_all = "@@e_gr_all@@";
constexpr const char* state_per_item = "@@e_gr_peritem@@";
constexpr const char* state_na = "@@e_gr_na@@";
// The four record texts bring one "|" each, so a row put together as short name, "|" and text has
// a field for the name, one for the state and one for the scope.
constexpr const char* record_preselected = "@@e_gr_preselected@@| ";
constexpr const char* record_scoped = "/@@e_gr_preselected@@|<color value=@@ui_clr_nbtn@@>%s";
constexpr const char* record_available = "@@e_gr_available@@| ";
constexpr const char* record_na = "@@e_gr_na@@| ";

// A key that is not there counts as no mark, which the callers treat like "-".
char first_of(const char* value)
{
    return value ? value[0] : 0;
}

}  // namespace

// The buffers start empty because an empty category means that none is chosen.
egearhdl_t::egearhdl_t() : group_name{}, category{}, scope_weapon{} {}

ui_view_t* egearhdl_t::view_of(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

ui_list_t* egearhdl_t::list_of(u32 view_id) const
{
    return dynamic_cast<ui_list_t*>(view_of(view_id));
}

// The answer points into the pool passed in, so the caller keeps its lock on the definitions while
// using it.
const def_obj_t* egearhdl_t::group_def(const def_pool_t* game, const char* name)
{
    char path[path_size];
    std::snprintf(path, sizeof path, group_path, name);
    return game ? game->find(path) : nullptr;
}

void egearhdl_t::list_group(const def_obj_t* group, const def_pool_t* records, def_pool_t* out)
{
    // A group may name several classes: the values of "class" are read from index 0 up to the
    // first one that is lacking, and their records go into the same pool. A null group or pool
    // adds nothing.
    for (i32 i = 0; group && records; ++i) {
        const char* class_name = group->get_value("class", i);
        if (!class_name) break;
        (void)records->list_by_class(class_name, out);
    }
}

bool egearhdl_t::in_category(const def_obj_t* record, const char* name)
{
    return strcasecmp(record->get_dvalue("category", ""), name) == 0;
}

const def_obj_t* egearhdl_t::group_record(const char* name) const
{
    // Only the group on show is searched, so a name from the other group gives null.
    for (const def_obj_t* record : group_records.objects)
        if (strcasecmp(record->get_name(), name) == 0) return record;
    return nullptr;
}

const char* egearhdl_t::record_value(const def_obj_t* record) const
{
    // No bound record, no such key and a key that does not fit give the same empty string, so
    // callers need no separate error case.
    if (!bound || !record) return "";
    char key[gear_key_size];
    if (!gear_section_t::item_key(key, sizeof key, record->get_dvalue("category", ""), record->get_name())) return "";
    return bound->get_dvalue(key, "");
}

bool egearhdl_t::set_record(const def_obj_t* record, const char* value)
{
    char key[gear_key_size];
    // A key cut at 63 characters would name another record: such a record is left alone.
    if (!bound || !gear_section_t::item_key(key, sizeof key, record->get_dvalue("category", ""), record->get_name()))
        return false;
    return bound->set_value(key, value);
}

const char* egearhdl_t::category_state(const char* name) const
{
    const char mark = bound ? first_of(bound->get_value(name)) : 0;
    if (mark == gear_mark_available) return state_all;
    if (mark == gear_mark_preselected) return state_per_item;
    return state_na;
}

// ---- Life -------------------------------------------------------------------------------------

void egearhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(ok_view);
    // Drops a reference left from an earlier creation before the new one takes its place.
    item_ref_reset(&equipment);
    equipment = host->mm_precache(equipment_def_path);
}

void egearhdl_t::on_wdestroy()
{
    if (scope_pop) {
        // At the world's end the bridge may have removed the pop-up already.
        game_bridge_t* bridge = game_get_bridge();
        if (bridge && bridge->find_window(pop_group, pop_name) == scope_pop) (void)bridge->remove_window(scope_pop);
        item_ref_reset(&scope_pop);
    }
    // The list is emptied before the file it was filled from is let go.
    group_records.clear();
    item_ref_reset(&equipment);
    eprophdl_t::on_wdestroy();
}

void egearhdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (!bound) return;
    (void)show_group(weapons_group);
}

bool egearhdl_t::show_group(const char* name)
{
    res_lock_t game(game_defs);
    const def_obj_t* group = group_def(game.get<def_pool_t>(), name);
    // Checked before anything is changed, so an unknown group leaves the dialog showing what it
    // showed before.
    if (!group) {
        char path[path_size];
        std::snprintf(path, sizeof path, group_path, name);
        error("cannot find %s", path);
        return false;
    }
    std::snprintf(group_name, sizeof group_name, "%s", name);
    group_slots = group->get_int("slots", 0);
    group_records.clear();
    {
        res_lock_t records(equipment);
        list_group(group, records.get<def_pool_t>(), &group_records);
    }
    // The old category may not exist in the new group, so the choice is cleared together with the
    // lists.
    category[0] = 0;
    category_row = -1;
    ui_list_t* categories = list_of(category_view);
    ui_list_t* states = list_of(state_view);
    if (categories) categories->clear();
    if (states) states->clear();
    if (ui_list_t* records = list_of(record_view)) records->clear();
    // Categories and states are filled side by side: row n of both lists stands for the same
    // category and carries its name as text, which lets handle act on a click in either.
    for (i32 i = 0; i < group->count(); ++i) {
        const def_obj_t* kind = group->get(i);
        ui_list_item_t item;
        const char* shown = kind->get_dvalue("name", "");
        item.pml = *shown ? shown : kind->get_name();
        item.text = kind->get_name();
        item.mask = ui_item_pml | ui_item_active | ui_item_text;
        if (categories) (void)categories->insert_item(&item, categories->item_count());
        item.pml = category_state(kind->get_name());
        if (states) (void)states->insert_item(&item, states->item_count());
    }
    // A group without categories has no row to select, so show_category would not run and the
    // summary is renewed here instead.
    if (categories && categories->item_count() > 0) (void)categories->select_item(0, true);
    else update_summary();
    // The secondary slot concerns weapons alone; showing the other group leaves the box as it is.
    if (std::strcmp(name, weapons_group) == 0)
        if (auto* box = dynamic_cast<ui_button_t*>(view_of(secondary_view)))
            (void)box->set_checked(bound && bound->get_bool(secondary_key, false));
    return true;
}

void egearhdl_t::show_category(const char* name, i32 row)
{
    // The name is copied since the caller's string may belong to a list item. The row is kept so
    // that complete_scope can scroll back to it.
    std::snprintf(category, sizeof category, "%s", name ? name : "");
    category_row = row;
    refresh_records();
    update_summary();
}

// ---- Records ----------------------------------------------------------------------------------

void egearhdl_t::refresh_records()
{
    ui_list_t* list = list_of(record_view);
    if (!list) return;
    list->clear();
    if (!category[0]) return;
    // The category's mark outranks the records' own: "+" shows them all as available, and anything
    // but "*" shows them as not available. The records' values count only under "*".
    const char category_mark = bound ? first_of(bound->get_value(category)) : 0;
    res_lock_t records(equipment);
    const auto* all = records.get<def_pool_t>();
    for (const def_obj_t* record : group_records.objects) {
        if (!in_category(record, category) || !record->get_bool("public", false)) continue;
        char state[row_size];
        const char* value = record_value(record);
        if (category_mark != gear_mark_preselected) {
            std::snprintf(state, sizeof state, "%s", category_mark == gear_mark_available ? record_available : record_na);
        } else if (value[0] == gear_mark_preselected && value[1]) {
            // The mounted scope by its short name; a scope the equipment lacks by its own name.
            const def_obj_t* scope = all ? all->find(value + 1) : nullptr;
            // The text is cut at its "%s" and the scope's name set between the two halves, so the
            // text is never used as a format itself. As record_scoped ends in "%s", the second
            // half is empty here; a text without "%s" gets the name at its end.
            char format[row_size];
            std::snprintf(format, sizeof format, "%s", record_scoped);
            char* conversion = std::strstr(format, "%s");
            const char* shown = scope ? scope->get_dvalue("short", value + 1) : value + 1;
            if (conversion) *conversion = 0;
            std::snprintf(state, sizeof state, "%s%s%s", format, shown, conversion ? conversion + 2 : "");
        } else if (value[0] == gear_mark_preselected) {
            std::snprintf(state, sizeof state, "%s", record_preselected);
        } else if (value[0] == gear_mark_available) {
            std::snprintf(state, sizeof state, "%s", record_available);
        } else {
            std::snprintf(state, sizeof state, "%s", record_na);
        }
        // State and name together can be longer than the row, which is then cut to fit.
        char row[row_size];
        (void)format_cut(row, sizeof row, "%s|%s", record->get_dvalue("short", record->get_name()), state);
        ui_list_item_t item;
        item.pml = row;
        item.text = record->get_name();
        item.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&item, list->item_count());
    }
}

void egearhdl_t::set_per_item(const char* name)
{
    // Turns one mark for the whole category into a mark per record without changing what is
    // allowed: with "+" on the category, its public records get "+" and the category becomes "*".
    // A category already at "*" is left alone, or its records' own choices would be overwritten.
    if (!bound || first_of(bound->get_value(name)) == gear_mark_preselected) return;
    char value[value_size];
    // Copied first, because the loop below writes to the record that owns the string.
    std::snprintf(value, sizeof value, "%s", bound->get_dvalue(name, ""));
    for (const def_obj_t* record : group_records.objects)
        if (in_category(record, name) && record->get_bool("public", false)) (void)set_record(record, value);
    (void)bound->set_value(name, "*");
    if (ui_list_t* states = list_of(state_view)) {
        // The row is looked up by the category's name, and the mask limits the change to the shown
        // text, so the name stays on the item.
        ui_list_key_t key{name, false, ui_item_text};
        const i32 row = states->find_item(&key, 0);
        ui_list_item_t item;
        item.pml = state_per_item;
        item.mask = ui_item_pml;
        if (row >= 0) (void)states->set_item(static_cast<u32>(row), &item);
    }
}

void egearhdl_t::toggle_record(const char* name)
{
    const def_obj_t* record = group_record(name);
    if (!bound || !record) return;
    // Must come before the mark is read, so that the record has inherited the category's. With the
    // category at "+", clicking one record leaves the others at "+" and sets this one to "-".
    set_per_item(category);
    const char mark = first_of(record_value(record));
    (void)set_record(record, mark == gear_mark_preselected || mark == gear_mark_available ? "-" : "+");
    refresh_records();
    update_summary();
}

void egearhdl_t::limit_preselection(bool room_for_one)
{
    if (!bound || !category[0]) return;
    // The limit holds for the chosen category, not the group. With one slot and the secondary slot
    // on it is 2; making room for a new choice lowers it to 1, so of two preselected weapons the
    // first goes back to "+", losing its scope.
    i32 limit = group_slots;
    if (std::strcmp(group_name, weapons_group) == 0 && bound->get_bool(secondary_key, false)) ++limit;
    if (room_for_one) --limit;
    i32 count = 0;
    for (const def_obj_t* record : group_records.objects)
        if (in_category(record, category) && record->get_bool("public", false) &&
            first_of(record_value(record)) == gear_mark_preselected)
            ++count;
    // The oldest choices, first in list order, give way.
    for (const def_obj_t* record : group_records.objects) {
        // The test against zero ends the loop when the limit is negative, as with no slots and
        // room wanted for one.
        if (count <= limit || count <= 0) break;
        if (!in_category(record, category) || !record->get_bool("public", false)) continue;
        if (first_of(record_value(record)) != gear_mark_preselected) continue;
        (void)set_record(record, "+");
        --count;
    }
}

void egearhdl_t::preselect(const char* name)
{
    const def_obj_t* record = group_record(name);
    if (!bound || !record) return;
    // A record that is already preselected holds its place, so choosing it again pushes out no
    // other.
    if (first_of(record_value(record)) != gear_mark_preselected || first_of(bound->get_value(category)) != gear_mark_preselected) {
        set_per_item(category);
        limit_preselection(true);
    }
    // A scope is asked for only while the scopes category as a whole is at "+". The weapon's new
    // mark is not written yet: complete_scope does that once the pop-up has closed.
    if (std::strcmp(group_name, weapons_group) == 0 && record->get_bool("scoped", false) &&
        first_of(bound->get_value(scopes_key)) == gear_mark_available) {
        game_bridge_t* bridge = game_get_bridge();
        if (bridge && !scope_pop) {
            c_item_t* pop = bridge->insert_window(pop_group, pop_name, pop_layer, pop_layout, ui_show_modal);
            if (pop) {
                // The counted reference keeps the item valid until complete_scope or on_wdestroy
                // drops it, and a set scope_pop also stops a second pop-up from opening.
                host->ci_inc_refs(pop);
                scope_pop = pop;
                // Kept by name, as complete_scope looks the record up again.
                std::snprintf(scope_weapon, sizeof scope_weapon, "%s", record->get_name());
                // limit_preselection may already have changed other records, so the lists are
                // redrawn before the choice is made.
                refresh_records();
                update_summary();
                return;
            }
        }
        // Without the pop-up the weapon is preselected with no scope.
    }
    (void)set_record(record, "*");
    refresh_records();
    update_summary();
}

void egearhdl_t::complete_scope()
{
    const ui_window_t* pop = ui_window_of(scope_pop);
    const eweaponscopehdl_t* chooser = eweaponscopehdl_t::of(scope_pop);
    // The choice is read while the pop-up still exists. With no scope chosen, or no chooser, the
    // value is a bare "*", which preselects the weapon alone.
    char value[value_size];
    std::snprintf(value, sizeof value, "*%s", chooser ? chooser->chosen() : "");
    if (const def_obj_t* record = group_record(scope_weapon)) (void)set_record(record, value);
    scope_weapon[0] = 0;
    game_bridge_t* bridge = game_get_bridge();
    // Removed only if the bridge still has this very window under the name; the reference is
    // dropped either way.
    if (pop && bridge && bridge->find_window(pop_group, pop_name) == scope_pop) (void)bridge->remove_window(scope_pop);
    item_ref_reset(&scope_pop);
    refresh_records();
    update_summary();
    // Brings the category back into view in both lists; a category_row of -1 means none was
    // chosen.
    if (ui_list_t* categories = list_of(category_view); categories && category_row >= 0)
        (void)categories->scroll_to(static_cast<u32>(category_row));
    if (ui_list_t* states = list_of(state_view); states && category_row >= 0) (void)states->scroll_to(static_cast<u32>(category_row));
}

void egearhdl_t::handler()
{
    basehdl_t::handler();
    // The end of the pop-up is found by looking at it in each call. While it is visible nothing
    // happens; once it is hidden, or its item holds no window, the choice is completed.
    if (!scope_pop) return;
    const ui_window_t* pop = ui_window_of(scope_pop);
    if (pop && pop->visible) return;
    complete_scope();
}

// ---- Categories -------------------------------------------------------------------------------

void egearhdl_t::toggle_category(const char* name, i32 row)
{
    if (!bound || !name || !*name) return;
    const char mark = first_of(bound->get_value(name));
    // Both "+" and "*" count as on, so a category with choices per record goes to "-" first and to
    // "+" with the next click.
    const bool off = mark == gear_mark_preselected || mark == gear_mark_available;
    // Every per-record choice of the category goes, listed or not: "<category>(" begins its keys.
    const size_t prefix = std::strlen(name);
    // Walks from the end so that a removal does not shift keys still to be visited.
    for (size_t k = bound->keys.size(); k-- > 0;) {
        // The name is copied because remove takes away the entry that owns it. The test for "("
        // keeps a category such as "rifles" from taking the keys of "rifles_old".
        char key[gear_key_size];
        std::snprintf(key, sizeof key, "%s", bound->keys[k].name.c_str());
        if (strncasecmp(key, name, prefix) == 0 && key[prefix] == '(') (void)bound->remove(key);
    }
    if (off) {
        // A scope of this category mounted on a weapon goes with it: the weapon stays preselected.
        for (size_t k = 0; k < bound->keys.size(); ++k) {
            const char* value = bound->keys[k].value.c_str();
            // Skips bare marks: a category at "*" or a weapon preselected without a scope has
            // nothing after the mark.
            if (value[0] != gear_mark_preselected || !value[1]) continue;
            const def_obj_t* mounted = group_record(value + 1);
            if (!mounted || !in_category(mounted, name)) continue;
            char key[gear_key_size];
            std::snprintf(key, sizeof key, "%s", bound->keys[k].name.c_str());
            (void)bound->set_value(key, "*");
        }
    }
    (void)bound->set_value(name, off ? "-" : "+");
    if (ui_list_t* states = list_of(state_view); states && row >= 0) {
        ui_list_item_t item;
        item.pml = category_state(name);
        item.mask = ui_item_pml;
        (void)states->set_item(static_cast<u32>(row), &item);
    }
    // The records on show change only if their own category was toggled.
    if (strcasecmp(name, category) == 0) refresh_records();
    update_summary();
}

void egearhdl_t::update_summary()
{
    res_lock_t game(game_defs);
    const def_obj_t* groups = game.get<def_pool_t>() ? game.get<def_pool_t>()->find("gear_categories") : nullptr;
    res_lock_t records(equipment);
    // Counting goes through the section's own tests instead of reading marks here, and it covers
    // the groups that are not on show too.
    const gear_section_t section(bound);
    for (i32 g = 0; groups && g < groups->count(); ++g) {
        const def_obj_t* group = groups->get(g);
        ui_view_t* view = view_of(static_cast<u32>(group->get_int("summary_view", 0)));
        // A group whose "summary_view" finds no view is passed over, and without a bound record no
        // line is written.
        if (!view || !bound) continue;
        def_pool_t listed;
        list_group(group, records.get<def_pool_t>(), &listed);
        i32 available = 0, preselected = 0;
        for (const def_obj_t* record : listed.objects) {
            if (section.available(record)) ++available;
            if (section.preselected(record)) ++preselected;
        }
        listed.clear();
        // The format is data: a text whose conversions do not fit two counts is shown as it stands.
        char line[summary_size];
        (void)checked_format(line, sizeof line, group->get_dvalue("available", ""), {available, preselected});
        (void)view->set_value("value", line);
    }
}

intptr_t egearhdl_t::mem_move(intptr_t delta)
{
    // The list is part of this handler and its address changes when the handler moves, so the
    // records' parent pointers are set again.
    for (def_obj_t* record : group_records.objects) record->parent = &group_records;
    return eprophdl_t::mem_move(delta);
}

// ---- Actions ----------------------------------------------------------------------------------

const char* egearhdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    if (view && view->id == category_view) return "@@et_gr_catname@@";
    if (view && view->id == state_view) return "@@et_gr_cattype@@";
    if (view && view->id == record_view) return "@@et_gr_itemtype@@";
    return basehdl_t::get_hint_text(view, param);
}

bool egearhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    // Handled before the view is tested, since a key may arrive without one.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        press_ok();
        return true;
    }
    if (!view) return handled;
    if (code == ui_act_activate) {
        switch (view->id) {
        case ok_view: (void)ui_whide(window_item); return true;
        case weapons_view: (void)show_group(weapons_group); return true;
        case eqitems_view: (void)show_group(eqitems_group); return true;
        case secondary_view: {
            const bool on = param && param->checked;
            if (!bound) return true;
            (void)bound->set_bool(secondary_key, on);
            // Switching the slot off lowers the limit by one, so a preselection may have to give
            // way; switching it on takes nothing away, and the lists stay as they are.
            if (!on) {
                limit_preselection(false);
                refresh_records();
                update_summary();
            }
            return true;
        }
        default: return handled;
        }
    }
    if (code == ui_act_item_selected && param) {
        // The text is the category's or record's name put on the item when the list was filled. An
        // item without text gives an empty name, on which the two toggles change nothing.
        const char* key = param->item.text ? param->item.text : "";
        switch (view->id) {
        case category_view: show_category(key, param->item.index); return true;
        case state_view: toggle_category(key, param->item.index); return true;
        case record_view: toggle_record(key); return true;
        default: return handled;
        }
    }
    // The second button's click on a record preselects it; the list passes the release on with
    // the item's index.
    if (code == ui_act_mouse_up && view->id == record_view && param && (param->mouse.buttons & ui_mouse_second) &&
        param->mouse.index >= 0) {
        const ui_list_t* list = list_of(record_view);
        ui_list_item_t item;
        // The list hands over only an index, so the record's name is fetched from the item.
        item.mask = ui_item_text;
        if (list && list->get_item(static_cast<u32>(param->mouse.index), &item)) preselect(item.text);
        return true;
    }
    return handled;
}

void egearhdl_t::press_ok()
{
    // Going through the button runs the same code as a click; if it cannot be pressed, the window
    // is hidden directly so that Escape still closes the dialog.
    if (!eprop_press(this, ok_view)) (void)ui_whide(window_item);
}
