// Handler of the weapons equipment screen ("menu"/"eq_weapons", "/ui/meq_weapons.esc");
// registered as "ui.handler.menu.eq_weapons". Two slots (views 100 and 200) take the hunter's
// weapons by drags from the list of public "weapon_base" records, each with a scope button (110
// and 210) that opens the scope pop-up; the pointer layer's view 100 shows the dragged weapon.
#pragma once

#include "ui/menus/gear/meq_gearhdl.h"

struct c_item_t;

constexpr u32 meq_weapons_slots = 2;
constexpr u32 meq_weapons_first_slot_view = 100;    // slot n is view 100 + 100 n
constexpr u32 meq_weapons_first_scope_view = 110;   // slot n's scope button is view 110 + 100 n
constexpr u32 meq_weapons_drag_icon_view = 100;     // of the pointer layer
constexpr const char* meq_weapons_no_slot = " |@@e_gr_na@@| ";   // the second slot when not available
constexpr const char* meq_scope_pop_group = "edit_pop";
constexpr const char* meq_scope_pop_name = "weaponscope";
constexpr const char* meq_scope_pop_layout = "/ui/eweaponscope.esc";

class meq_weaponshdl_t : public meq_gearhdl_t {
public:
    c_item_t* scope_pop = nullptr;   // counted: the open scope pop-up window, or null
    i32 scope_slot = -1;             // the slot whose scope the pop-up chooses
    bool second_slot = true;         // the second slot is available (refresh_slots decides)

    meq_weaponshdl_t();
    ~meq_weaponshdl_t() override;

    // Set by the screen that opens this one (1 free hunt, 2 challenges, 3 missions, 4 tournaments,
    // 7 the in-game HUD, 8 mini games); the back button returns to that screen; any other code
    // keeps this screen open. With 7 the second slot is never available.
    static int return_code;
    // The window of a return code: group and name, both null when the code names none.
    static meq_return_t return_window_of(int code);

    i32 slot_of_view(u32 view_id) const override;
    u32 view_of_slot(u32 slot) const override;
    meq_return_t return_window() const override;
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

    // Slot views show "%s|%s|%s" of the clone's "icon", "short" and its scope's "short" (" " for
    // none), " | | " when empty; scope buttons are active for scoped weapons when the section lets
    // scopes change; the second slot shows " |@@e_gr_na@@| " and is inactive unless available.
    void refresh_slots(bool renumber) override;
    // The entry's weapon into the slot of the view; nothing when that slot is inactive.
    bool put_weapon(const ui_view_t* slot_view, const ui_list_item_t* entry);
    // Opens the scope pop-up for a slot holding a weapon; false when it cannot be shown.
    bool open_scope_pop(u32 slot);

    void on_wcreate() override;
    void on_wdestroy() override;
    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;

protected:
    // Entries "%s|%s| " of "icon" and "short"; slots "%s|%s|%s" of "icon", "short" and the scope's
    // "short", " | | " when empty; the dragged icon is the whole entry.
    void entry_pml(const def_obj_t* record, char* out, u32 size) const override;
    void slot_pml(const def_obj_t* clone, char* out, u32 size) const override;
    const char* empty_slot_pml() const override;
    void drag_icon_pml(const char* pml, char* out, u32 size) const override;
    // With the first slot filled and the second available the weapon goes into the second slot,
    // unless it is the first slot's weapon; otherwise into the first slot.
    void entry_double_clicked(const char* text) override;
    // Emptying the first slot moves the second slot's weapon up.
    void slot_pressed(u32 slot) override;
    bool slot_accepts(const ui_view_t* slot_view) const override;
    // Only public weapons are listed.
    bool offer(const def_obj_t* record) const override;

private:
    // Writes the pop-up's choice into the remembered slot's weapon and removes the pop-up.
    void finish_scope_pop();
    void remove_scope_pop();
};
