/*
 * Fills the dialog from a trail record and writes changes back at once, copying species and blood
 * from another trail whenever a bond to it is selected. on_wshow fills the plain views first, then
 * fill_bonds selects a bond with notification, which returns through handle into set_bond; so
 * merely showing the dialog can change the record. The showing flag marks species selections made
 * by code, which handle must not write back.
 */
#include "editor/etrailhdl.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "editor/eambienthdl.h"
#include "editor/eprop_views.h"
#include "module/base/cache_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* anchor_key = "-";                  // the bond of an anchor
constexpr const char* anchor_text = "@@e_tr_anchor@@";   // the anchor's item
constexpr i32 intensity_steps = 100;                     // slider positions per 1.0 of intensity

}  // namespace

etrailhdl_t::etrailhdl_t() = default;

ui_view_t* etrailhdl_t::view_of(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

ui_dropdown_t* etrailhdl_t::dropdown(u32 view_id) const
{
    return dynamic_cast<ui_dropdown_t*>(view_of(view_id));
}

// An event from inside a drop-down carries the list as its view, so the view's group is compared
// as well.
bool etrailhdl_t::is_dropdown(const ui_view_t* view, u32 view_id) const
{
    const ui_view_t* found = view_of(view_id);
    return view && found && (view == found || view->group == found);
}

void etrailhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(close_view);
    res_lock_t defs(game_defs);
    const auto* pool = defs.get<def_pool_t>();
    (void)fill_list_from_def(species_view, pool ? pool->find("species") : nullptr, nullptr);
    if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(intensity_view))) {
        slider->min_value = 0;
        slider->max_value = intensity_steps;
    }
}

void etrailhdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (!bound) return;
    if (auto* line = dynamic_cast<ui_inputline_t*>(view_of(name_view))) line->set_text(bound->get_dvalue("name", ""), false);
    const bool blood = bound->get_bool("blood", false);
    show_blood(blood);
    const ui_dropdown_t* species = dropdown(species_view);
    if (species && species->get_list() && species->get_list()->item_count() > 0) {
        // The selection notifies handle, which would otherwise store the list's key as the
        // record's species.
        showing = true;
        (void)select_list_text(species_view, bound->get_dvalue("species", ""));
        showing = false;
    }
    // Rounds to the nearest position: 0.356 * 100 = 35.6 shows as 36, and the record keeps 0.356
    // until the slider moves.
    if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(intensity_view)))
        (void)slider->set_value(static_cast<i32>(std::lround(bound->get_real("blood_intensity", 0.0f) * intensity_steps)), false);
    // Must come last: selecting the bond may replace the species and blood shown above with those
    // of the bonded trail.
    fill_bonds();
}

// Needs a bound record, which on_wshow has checked.
void etrailhdl_t::fill_bonds()
{
    ui_dropdown_t* bonds = dropdown(bond_view);
    ui_list_t* list = bonds ? bonds->get_list() : nullptr;
    if (!list) {
        error("view %u is no drop-down with a list", bond_view);
        return;
    }
    list->clear();
    const char* bond = bound->get_dvalue("bond", "");
    const def_pool_t* trails = bound->parent;
    i32 bonded = -1;   // the item of this trail's bond, when listed
    for (i32 i = 0; trails && i < trails->count(); ++i) {
        const def_obj_t* trail = trails->get(i);
        if (trail == bound) continue;
        const bool own_bond = strcasecmp(trail->get_name(), bond) == 0;
        // This trail's current bond may itself be marked as referenced, so it is exempt; otherwise
        // the list could not show the existing bond.
        if (trail->get_bool("referenced", false) && !own_bond) continue;
        const char* shown = trail->get_dvalue("name", "");
        ui_list_item_t item;
        item.pml = *shown ? shown : trail->get_name();
        item.text = trail->get_name();
        item.mask = ui_item_pml | ui_item_active | ui_item_text;
        const i32 at = list->insert_item(&item, list->item_count());
        // Should several names match, the first one listed wins.
        if (own_bond && bonded < 0) bonded = at;
    }
    ui_list_item_t anchor;
    anchor.pml = anchor_text;
    anchor.text = anchor_key;
    anchor.mask = ui_item_pml | ui_item_active | ui_item_text;
    (void)list->insert_item(&anchor, 0);
    // Inserting the anchor at 0 moved every trail down by one, so a bond found at item 2 is now
    // item 3.
    if (bonded >= 0) ++bonded;

    // The default is the last item. Three trails plus the anchor give index 3; the anchor alone
    // gives index 0. A bond that names no listed trail ends here too, and the notified selection
    // then stores the new one.
    i32 index = static_cast<i32>(list->item_count()) - 1;
    if (std::strcmp(bond, anchor_key) == 0) index = 0;
    else if (bonded >= 0) index = bonded;
    (void)list->select_item(index, true);
}

// Reached only through handle, which checks that a record is bound.
void etrailhdl_t::set_bond(const char* bond)
{
    (void)bound->set_value("bond", bond);
    ui_view_t* panel = view_of(anchor_panel);
    if (std::strcmp(bond, anchor_key) == 0) {
        if (panel) panel->show(true);
        return;
    }
    if (panel) panel->show(false);
    const def_pool_t* trails = bound->parent;
    const def_obj_t* bonded = nullptr;
    // An exact comparison is enough here, because the list's keys were taken from get_name.
    for (i32 i = 0; trails && i < trails->count() && !bonded; ++i)
        if (std::strcmp(trails->get(i)->get_name(), bond) == 0) bonded = trails->get(i);
    if (!bonded) return;
    // A bond that has no species yet leaves this trail's own: nothing is lost before the chain
    // is complete.
    if (const char* species = bonded->get_value("species")) {
        (void)bound->set_value("species", species);
        // The species is already stored; this only brings the list into line without a second
        // write.
        showing = true;
        (void)select_list_text(species_view, species);
        showing = false;
    }
    // Unlike the species, a missing blood value is copied too, as false.
    const bool blood = bonded->get_bool("blood", false);
    (void)bound->set_bool("blood", blood);
    show_blood(blood);
}

void etrailhdl_t::show_blood(bool blood)
{
    if (auto* box = dynamic_cast<ui_button_t*>(view_of(blood_view))) (void)box->set_checked(blood);
    if (ui_view_t* slider = view_of(intensity_view)) slider->activate(blood);
}

bool etrailhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    // Tested before the null check on view, so Escape works even when the event names no view.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        press_close();
        return true;
    }
    if (!view) return handled;
    if (code == ui_act_item_selected && param) {
        const char* key = param->item.text ? param->item.text : "";
        if (is_dropdown(view, bond_view)) {
            if (bound) set_bond(key);
            return true;
        }
        if (is_dropdown(view, species_view)) {
            if (bound && !showing) (void)bound->set_value("species", key);
            return true;
        }
    }
    if (code == ui_act_activate) {
        switch (view->id) {
        case close_view: (void)ui_whide(window_item); return true;
        case blood_view: {
            const bool blood = param && param->checked;
            if (bound) (void)bound->set_bool("blood", blood);
            // The slider follows the box at once, but unchecking leaves the stored blood_intensity
            // as it is.
            if (ui_view_t* slider = view_of(intensity_view)) slider->activate(blood);
            return true;
        }
        case intensity_view:
            // Position 35 is stored as 0.35; the f32 cast keeps this from being an integer
            // division.
            if (bound && param) (void)bound->set_real("blood_intensity", static_cast<f32>(param->value) / intensity_steps);
            return true;
        default: break;
        }
    }
    if (view->id == name_view && eprop_name_line(bound, code, param)) return true;
    return handled;
}

void etrailhdl_t::press_close()
{
    if (!eprop_press(this, close_view)) (void)ui_whide(window_item);
}
