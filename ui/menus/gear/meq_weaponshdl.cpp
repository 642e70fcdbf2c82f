/*
 * Runs the two-slot weapon screen on the shared gear base and adds a scope pop-up to it.
 * refresh_slots decides which scope buttons are active and whether the second slot is open, and
 * drops and double clicks go by that result. A scope button opens a modal pop-up that the frame
 * handler polls: once it is no longer visible, its choice is written into the weapon of the
 * remembered slot and the window is removed. scope_pop is a counted reference that also marks the
 * pop-up as open, so it is released in step with resetting scope_slot.
 */
#include "ui/menus/gear/meq_weaponshdl.h"

#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"

namespace {

constexpr i32 hud_return_code = 7;   // opened from the HUD during a hunt: one weapon only

// The scope chosen in the pop-up window; "" for none or a window that holds no scope pop-up.
const char* scope_choice(const c_item_t* pop)
{
    const eweaponscopehdl_t* chooser = eweaponscopehdl_t::of(pop);
    return chooser ? chooser->chosen() : "";
}

}  // namespace

int meq_weaponshdl_t::return_code = 0;

meq_weaponshdl_t::meq_weaponshdl_t()
    : meq_gearhdl_t("meq_weaponshdl_t", meq_weapons_slots, meq_weapons_drag_icon_view, "weapon_base")
{
}

meq_weaponshdl_t::~meq_weaponshdl_t()
{
    // Only the reference is dropped here; taking the pop-up window itself away is the work of
    // remove_scope_pop, called on the destroy event.
    item_ref_reset(&scope_pop);
}

meq_return_t meq_weaponshdl_t::return_window_of(int code)
{
    switch (code) {
    case 1: return {"menu", "free_hunt"};
    case 2: return {"menu", "challenges"};
    case 3: return {"menu", "user_missions"};
    case 4: return {"menu", "tournaments"};
    case hud_return_code: return {"game", "hud"};
    case 8: return {"menu", "minigames"};
    default: return {nullptr, nullptr};
    }
}

meq_return_t meq_weaponshdl_t::return_window() const
{
    return return_window_of(return_code);
}

i32 meq_weaponshdl_t::slot_of_view(u32 view_id) const
{
    // Slot views lie 100 apart with scope buttons between them, so a range test would not do: 200
    // gives slot 1, while 110 gives -1.
    for (u32 slot = 0; slot < meq_weapons_slots; ++slot)
        if (view_id == view_of_slot(slot)) return static_cast<i32>(slot);
    return -1;
}

u32 meq_weaponshdl_t::view_of_slot(u32 slot) const
{
    return meq_weapons_first_slot_view + 100 * slot;
}

const char* meq_weaponshdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    return entry_hint(view, param, "@@g_eq_weaponrefused@@", "@@g_eq_dragweapon@@");
}

bool meq_weaponshdl_t::offer(const def_obj_t* record) const
{
    // A record without a "public" value counts as not public and stays off the list.
    return record->based_on(record_class) && record->get_bool("public", false);
}

void meq_weaponshdl_t::entry_pml(const def_obj_t* record, char* out, u32 size) const
{
    (void)std::snprintf(out, size, "%s|%s| ", record->get_dvalue("icon", ""), record->get_dvalue("short", ""));
}

// The scope's short name comes from its own record; a scope that names none shows as a blank.
void meq_weaponshdl_t::slot_pml(const def_obj_t* clone, char* out, u32 size) const
{
    const char* scope = clone->get_dvalue("scope", "");
    const char* scope_short = " ";
    // scope_short may point into a record of the equipment file, so the lock must last until the
    // text has been written to out.
    res_lock_t lock(equipment);
    const auto* records = lock.get<def_pool_t>();
    // The condition groups as (scope[0] && records), so find is reached only with a scope name and
    // a loaded file.
    if (const def_obj_t* record = scope[0] && records ? records->find(scope) : nullptr)
        scope_short = record->get_dvalue("short", " ");
    (void)std::snprintf(out, size, "%s|%s|%s", clone->get_dvalue("icon", ""), clone->get_dvalue("short", ""), scope_short);
}

const char* meq_weaponshdl_t::empty_slot_pml() const
{
    return " | | ";
}

void meq_weaponshdl_t::drag_icon_pml(const char* pml, char* out, u32 size) const
{
    (void)std::snprintf(out, size, "%s", pml);
}

void meq_weaponshdl_t::refresh_slots(bool renumber)
{
    // The base has to run first: slot_object below reads the slot names it fills in.
    meq_gearhdl_t::refresh_slots(renumber);
    const gear_section_t rules(section);
    const bool scopes_open = rules.scopes_open();
    for (u32 slot = 0; slot < meq_weapons_slots; ++slot) {
        const def_obj_t* weapon = slot_object(slot);
        activate_view(meq_weapons_first_scope_view + 100 * slot,
                      weapon && scopes_open && weapon->get_bool("scoped", false));
    }
    // Return code 7 closes the second slot whatever the section's rules say. entry_double_clicked
    // reads this flag later, so it must be current before any input is handled.
    second_slot = return_code != hud_return_code && rules.secondary_slot();
    const u32 second_view = view_of_slot(1);
    activate_view(second_view, second_slot);
    // Stands after the base call and the loop, to override what they showed for slot 1. Only the
    // display changes in this block; a weapon already in that slot is not taken out of the pool.
    if (!second_slot) {
        set_view_value(second_view, meq_weapons_no_slot);
        activate_view(meq_weapons_first_scope_view + 100, false);
    }
}

bool meq_weaponshdl_t::slot_accepts(const ui_view_t* slot_view) const
{
    // refresh_slots makes the closed second slot's view inactive, and that state is what refuses
    // the drop here.
    return slot_view->is_active();
}

bool meq_weaponshdl_t::put_weapon(const ui_view_t* slot_view, const ui_list_item_t* entry)
{
    return entry && put_entry(slot_view, entry->text);
}

void meq_weaponshdl_t::entry_double_clicked(const char* text)
{
    u32 target = 0;
    if (slot_names[0][0] && second_slot) {
        // Putting the first slot's weapon into the second would take it out of the first, so it is
        // left alone. Any other weapon replaces what the second slot holds.
        if (slot_holding(text) == 0) return;
        target = 1;
    }
    (void)put_entry(window ? window->find_view(view_of_slot(target)) : nullptr, text);
}

// Emptying the first slot moves the second weapon up, so that a lone weapon is always the first.
void meq_weaponshdl_t::slot_pressed(u32 slot)
{
    (void)empty_slot(slot);
    // refresh_slots(false) places objects by "hinted_idx", so the index must be written before it
    // runs. With slot 0 just emptied, index 0 is free for the second weapon.
    if (slot == 0)
        if (def_obj_t* second = slot_object(1)) (void)second->set_int("hinted_idx", 0);
    refresh_slots(false);
}

bool meq_weaponshdl_t::open_scope_pop(u32 slot)
{
    // One pop-up at a time: scope_pop and scope_slot can remember only one window and one slot.
    if (slot >= meq_weapons_slots || !slot_names[slot][0] || scope_pop) return false;
    // A pop-up already registered under this name is used again; otherwise it is inserted through
    // the bridge if there is one, else directly.
    c_item_t* pop = ui_wget(meq_scope_pop_group, meq_scope_pop_name);
    if (!pop) {
        game_bridge_t* bridge = game_get_bridge();
        pop = bridge ? bridge->insert_window(meq_scope_pop_group, meq_scope_pop_name, 0, meq_scope_pop_layout, 0)
                     : ui_winsert(meq_scope_pop_group, meq_scope_pop_name, 0, meq_scope_pop_layout, true);
    }
    if (!pop) {
        host->warning("[meq_weaponshdl_t] cannot open %s", meq_scope_pop_layout);
        return false;
    }
    scope_pop = pop;
    // The reference is held until remove_scope_pop, because handler and finish_scope_pop read the
    // window in later frames.
    host->ci_inc_refs(scope_pop);
    scope_slot = static_cast<i32>(slot);
    (void)ui_wshow(scope_pop, ui_show_modal);
    return true;
}

void meq_weaponshdl_t::finish_scope_pop()
{
    // The choice must be read before remove_scope_pop lets the window go. An empty choice is
    // written as well and then shows as a blank; if the slot no longer names a weapon, the choice
    // is dropped.
    if (def_obj_t* weapon = scope_slot >= 0 ? slot_object(static_cast<u32>(scope_slot)) : nullptr)
        (void)weapon->set_value("scope", scope_choice(scope_pop));
    refresh_slots(false);
    remove_scope_pop();
}

// The pop-up goes the way it came: through the bridge that lists it, else from the registry.
void meq_weaponshdl_t::remove_scope_pop()
{
    game_bridge_t* bridge = game_get_bridge();
    if (bridge && bridge->find_window(meq_scope_pop_group, meq_scope_pop_name) == scope_pop)
        (void)bridge->remove_window(scope_pop);
    else
        (void)ui_wremove(scope_pop);
    // Released only after the removal above, which still uses the pointer.
    item_ref_reset(&scope_pop);
    scope_slot = -1;
}

void meq_weaponshdl_t::on_wcreate()
{
    meq_gearhdl_t::on_wcreate();
    scope_slot = -1;
}

void meq_weaponshdl_t::on_wdestroy()
{
    // Calls remove_scope_pop and not finish_scope_pop, so a choice still open when the screen is
    // destroyed is discarded.
    if (scope_pop) remove_scope_pop();
    meq_gearhdl_t::on_wdestroy();
}

void meq_weaponshdl_t::handler()
{
    const ui_window_t* pop = ui_window_of(scope_pop);
    // Closing is noticed by polling: a hidden window and one that can no longer be resolved both
    // count as closed. scope_pop is tested first, since pop is also null when no pop-up was
    // opened.
    if (scope_pop && (!pop || !pop->visible)) finish_scope_pop();
    meq_gearhdl_t::handler();
}

bool meq_weaponshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    // Scope buttons are answered here and skip the gear base's handle. View 210 gives (210 - 110)
    // / 100 = slot 1. The event counts as handled even if the pop-up could not be opened.
    if (code == ui_act_activate && view && (view->id == meq_weapons_first_scope_view ||
                                           view->id == meq_weapons_first_scope_view + 100)) {
        (void)basehdl_t::handle(view, code, param);
        (void)open_scope_pop((view->id - meq_weapons_first_scope_view) / 100);
        return true;
    }
    return meq_gearhdl_t::handle(view, code, param);
}
