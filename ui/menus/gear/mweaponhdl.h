// Handler of the weapon catalogue, registered as "ui.handler.menu.weapon" with the layout
// "/ui/mweapon.esc": every weapon of "/defs/equipment.def" with its long name, description and
// 3D preview, and every scope to try on a scoped weapon in the preview. It changes nothing in
// the profile.
#pragma once

#include "ui/menus/mbrowserhdl.h"

class def_obj_t;

constexpr u32 mweapon_list_view = 10;      // the weapons
constexpr u32 mweapon_preview_view = 20;   // the weapon's 3D preview
constexpr u32 mweapon_long_view = 30;      // its long name
constexpr u32 mweapon_scope_view = 40;     // the scopes' drop-down
constexpr u32 mweapon_desc_view = 50;      // its description
constexpr const char* mweapon_no_scope = "@@g_wp_noscope@@";       // first scope entry, scoped weapon
constexpr const char* mweapon_not_scoped = "@@g_wp_nascope@@";     // first scope entry otherwise

class mweaponhdl_t : public mbrowserhdl_t {
public:
    mweaponhdl_t();

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Copies every weapon, then every scope, of the equipment file into the pool.
    void on_wcreate() override;
    // Lists the weapons and the scopes and shows the first weapon.
    void on_wshow() override;

    // Shows the weapon named by a list entry's text: texts, preview, the scope drop-down's state.
    void show_weapon(const char* name);
    // The preview wears the scope named by the text; none for the first entry or an unknown name.
    void choose_scope(const char* name);

private:
    ui_list_t* weapon_list() const;
    ui_dropdown_t* scope_dropdown() const;
    ui_weapon_t* preview() const;
    // Whether the view is the scope drop-down or the list inside it.
    bool is_scope_view(const ui_view_t* view) const;
};
