/*
 * Fills and drives a catalogue of weapons with a preview. On creation the weapon and scope records
 * go from the equipment file into defs, and the later steps read that pool instead of the file.
 * Showing the window rebuilds the weapon list and the scope list from it. A selection in either
 * list comes in through handle: a weapon goes to show_weapon, which sets texts, preview and scope
 * drop-down, and a scope goes to choose_scope, which changes only the preview.
 */
#include "ui/menus/gear/mweaponhdl.h"

#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"

namespace {

constexpr u32 def_flags = 0xa00;   // resource flags of a definition file
constexpr const char* equipment_path = "/defs/equipment.def";
constexpr i32 row_size = 512;      // mark-up of one weapon row

const char* text_of(const def_obj_t* object, const char* key)
{
    return object->get_dvalue(key, "");
}

}  // namespace

mweaponhdl_t::mweaponhdl_t() = default;

ui_list_t* mweaponhdl_t::weapon_list() const
{
    // The cast gives null for a view of another class as well as for a null one, so callers test
    // the result.
    return dynamic_cast<ui_list_t*>(view_of(mweapon_list_view));
}

ui_dropdown_t* mweaponhdl_t::scope_dropdown() const
{
    return dynamic_cast<ui_dropdown_t*>(view_of(mweapon_scope_view));
}

ui_weapon_t* mweaponhdl_t::preview() const
{
    return dynamic_cast<ui_weapon_t*>(view_of(mweapon_preview_view));
}

bool mweaponhdl_t::is_scope_view(const ui_view_t* view) const
{
    const ui_dropdown_t* scopes = scope_dropdown();
    // A scope selection is accepted from the drop-down itself and from the list inside it.
    return view && scopes && (view == scopes || view == scopes->get_list());
}

void mweaponhdl_t::on_wcreate()
{
    mbrowserhdl_t::on_wcreate();
    // Cleared first, so that a repeated create does not list records twice. If the file cannot be
    // loaded the pool stays empty, and on_wshow then offers only the no-scope entry.
    defs.clear();
    // The lock ends with this method, which is why the records are copied into defs for later use.
    res_lock_t equipment(equipment_path, def_flags);
    const auto* pool = equipment.get<def_pool_t>();
    if (!pool) {
        host->error("[mweaponhdl_t::on_wcreate] cannot load %s", equipment_path);
        return;
    }
    (void)pool->list_by_class("weapon_base", &defs);
    (void)pool->list_by_class("weapon_scope", &defs);
}

void mweaponhdl_t::on_wshow()
{
    mbrowserhdl_t::on_wshow();
    ui_list_t* weapons = weapon_list();
    ui_dropdown_t* scopes = scope_dropdown();
    ui_list_t* scope_list = scopes ? scopes->get_list() : nullptr;
    if (weapons) weapons->clear();
    if (scope_list) {
        scope_list->clear();
        // Entry 0 stands for no scope and has an empty text, so real scopes start at index 1.
        // show_weapon relies on this when it rewrites entry 0.
        ui_list_item_t first;
        first.pml = mweapon_no_scope;
        first.text = "";
        first.mask = ui_item_pml | ui_item_text;
        (void)scope_list->insert_item(&first, 0);
    }
    for (const def_obj_t* object : defs.objects) {
        ui_list_item_t row;
        row.text = object->get_name();
        row.mask = ui_item_pml | ui_item_text;
        if (object->based_on("weapon_base")) {
            // row.pml points into this buffer, so the row has to be inserted before the branch
            // ends.
            char pml[row_size];
            std::snprintf(pml, sizeof pml, "%s|%s| ", text_of(object, "icon"), text_of(object, "short"));
            row.pml = pml;
            if (weapons) (void)weapons->insert_item(&row, weapons->item_count());
        } else if (scope_list) {
            row.pml = text_of(object, "short");
            (void)scope_list->insert_item(&row, scope_list->item_count());
        }
    }
    // The old value is put back instead of false, so that a mute already set by a caller survives.
    // show_weapon does the same.
    const bool was_mute = mute;
    mute = true;
    // Reset before a weapon is selected, because show_weapon keeps whatever scope selection it
    // finds.
    if (scopes) (void)scopes->select_item(0);
    if (weapons && weapons->item_count() > 0) (void)weapons->select_item(0, true);
    mute = was_mute;
}

void mweaponhdl_t::show_weapon(const char* name)
{
    const def_obj_t* weapon = name && name[0] ? defs.find(name) : nullptr;
    // An empty or unknown name, or the name of a scope record, leaves the screen as it was.
    if (!weapon || !weapon->based_on("weapon_base")) return;
    set_view_text(mweapon_long_view, text_of(weapon, "long"));
    set_view_text(mweapon_desc_view, text_of(weapon, "desc"));
    if (ui_weapon_t* model = preview()) model->set_weapon(weapon);
    const bool scoped = weapon->get_bool("scoped", false);
    ui_dropdown_t* scopes = scope_dropdown();
    ui_list_t* scope_list = scopes ? scopes->get_list() : nullptr;
    if (!scope_list) return;
    ui_list_item_t first;
    first.pml = scoped ? mweapon_no_scope : mweapon_not_scoped;
    // The mask names the mark-up alone, so entry 0 keeps the empty text that means no scope.
    first.mask = ui_item_pml;
    (void)scope_list->set_item(0, &first);
    const bool was_mute = mute;
    mute = true;
    // The drop-down's own selection does not reach the handler: the preview follows it here.
    const i32 entry = scoped && scope_list->selection >= 0 ? scope_list->selection : 0;
    (void)scopes->select_item(static_cast<u32>(entry));
    ui_list_item_t chosen;
    chosen.mask = ui_item_text;
    // Entry 0 and an entry that cannot be read both pass "", which takes the scope off the
    // preview.
    choose_scope(entry > 0 && scope_list->get_item(static_cast<u32>(entry), &chosen) ? chosen.text : "");
    scopes->activate(scoped);
    mute = was_mute;
}

void mweaponhdl_t::choose_scope(const char* name)
{
    ui_weapon_t* model = preview();
    if (!model) return;
    const def_obj_t* scope = name && name[0] ? defs.find(name) : nullptr;
    // defs holds weapons too, so the class is checked; any record other than a scope clears the
    // preview's scope.
    model->set_scope(scope && scope->based_on("weapon_scope") ? scope : nullptr);
}

bool mweaponhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        press_back();
        return true;
    }
    // Tested before the view id below, so the list inside the drop-down is recognised whatever id
    // it has.
    if (code == ui_act_item_selected && param && is_scope_view(view)) {
        choose_scope(param->item.text);
        return true;
    }
    // The base's answer is returned only for events without a view or with view id 0. For other
    // views the branches below decide, and the result is false where none applies.
    if (!view || view->id == 0) return base;
    if (code == ui_act_activate) {
        if (view->id == mbrowser_back_view) {
            go_back();
            return true;
        }
        if (view->id == mweapon_preview_view) {
            show_hint(" ");
            return true;
        }
        return false;
    }
    if (code == ui_act_item_selected && param && view->id == mweapon_list_view) {
        show_weapon(param->item.text);
        return true;
    }
    return false;
}
