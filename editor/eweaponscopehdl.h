// The scope pop-up: lets the user mount one of the scope records of "/defs/equipment.def" on a
// weapon, or none; registered as "ui.handler.edit.weaponscope_pop".
#pragma once

#include "editor/eprophdl.h"

struct c_item_t;
class ui_list_t;

constexpr u32 weapon_scope_name_size = 64;   // bytes of a scope record name, terminator included

// Window "weaponscope" of group "edit_pop" ("/ui/eweaponscope.esc"). The opener shows it, waits
// until it is hidden and then reads the choice with chosen().
class eweaponscopehdl_t : public eprophdl_t {
public:
    static constexpr u32 close_view = 1;    // button: hides the pop-up
    static constexpr u32 list_view = 10;    // the scopes, keyed by record name; item 0 is no scope

    char chosen_scope[weapon_scope_name_size];   // record name of the chosen scope, "" for none

    eweaponscopehdl_t();

    // Lists "@@g_wp_noscope@@" (empty key), then every record of class "weapon_scope".
    void on_wcreate() override;
    // Selects item 0, so that every showing starts with no scope.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // The pop-up shows no hints.
    void show_hint(const char* text) override;

    // The choice: the record name of the scope (at most 63 characters), "" for none.
    const char* chosen() const { return chosen_scope; }
    // The pop-up's handler of a window item, or null when the item holds no such window.
    static eweaponscopehdl_t* of(const c_item_t* window);

private:
    ui_list_t* scope_list() const;   // view 10, or null when the layout has no list there
    void press_close();              // presses view 1, muted
};
