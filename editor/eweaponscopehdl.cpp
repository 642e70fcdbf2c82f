/*
 * Offers the scope records in a list and keeps the name of the selected one for the opener to
 * read. The list is filled once, when the window is created; each showing resets the choice to
 * none. Selection events store the choice, while the close button, Escape or a click in the list
 * only hide the window, so whatever was selected last stands.
 */
#include "editor/eweaponscopehdl.h"

#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* equipment_def_path = "/defs/equipment.def";
constexpr u32 def_flags = 0xa00;   // mapping flags of a definition file
constexpr const char* scope_class = "weapon_scope";

}  // namespace

// Zero-filled, so chosen() gives "" even before the first showing.
eweaponscopehdl_t::eweaponscopehdl_t() : chosen_scope{} {}

ui_list_t* eweaponscopehdl_t::scope_list() const
{
    return window && window->root ? dynamic_cast<ui_list_t*>(window->root->find_component(list_view, false)) : nullptr;
}

void eweaponscopehdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    ui_list_t* list = scope_list();
    if (!list) {
        host->error("[eweaponscopehdl_t] view %u is no list", list_view);
        return;
    }
    list->clear();
    ui_list_item_t none;
    none.pml = "@@g_wp_noscope@@";
    none.text = "";
    none.mask = ui_item_pml | ui_item_active | ui_item_text;
    (void)list->insert_item(&none, 0);
    res_lock_t equipment(equipment_def_path, def_flags);
    const auto* records = equipment.get<def_pool_t>();
    // Without the definitions the list still offers its "no scope" item.
    if (!records) return;
    def_pool_t scopes;
    (void)records->list_by_class(scope_class, &scopes);
    for (const def_obj_t* scope : scopes.objects) {
        ui_list_item_t item;
        // The user sees the record's "short" text, while the key stays the record name that
        // chosen() hands out.
        item.pml = scope->get_dvalue("short", "");
        item.text = scope->get_name();
        item.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&item, list->item_count());
    }
    scopes.clear();
}

void eweaponscopehdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    // Cleared before the list is looked up, so an old choice is gone even when the layout has no
    // list.
    chosen_scope[0] = 0;
    if (ui_list_t* list = scope_list()) {
        mute = true;
        (void)list->select_item(0, true);
        mute = false;
    }
}

bool eweaponscopehdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        press_close();
        return true;
    }
    if (!view) return handled;
    if (view->id == list_view && code == ui_act_item_selected && param) {
        // Copies the key into the handler's own buffer, cut to 63 characters and always
        // terminated; a null key becomes "", meaning no scope.
        std::snprintf(chosen_scope, sizeof chosen_scope, "%s", param->item.text ? param->item.text : "");
        return true;
    }
    // A click in the list closes the window without touching the choice, which only the selection
    // event above writes.
    if ((view->id == close_view && code == ui_act_activate) || (view->id == list_view && code == ui_act_item_click)) {
        (void)ui_whide(window_item);
        return true;
    }
    return handled;
}

void eweaponscopehdl_t::show_hint(const char*) {}

// Escape is the close button's press, so the same code runs as for the player's click.
void eweaponscopehdl_t::press_close()
{
    auto* button = window && window->root ? dynamic_cast<ui_button_t*>(window->root->find_component(close_view, false)) : nullptr;
    if (!button) {
        (void)ui_whide(window_item);
        return;
    }
    mute = true;
    // The press is expected back in handle as close_view's activation, which hides the window.
    button->press();
    mute = false;
}

// The cast yields null for a window run by a different handler.
eweaponscopehdl_t* eweaponscopehdl_t::of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<eweaponscopehdl_t*>(w->get_handler()) : nullptr;
}
