// Handler of the items equipment screen ("menu"/"eq_items", "/ui/meq_items.esc"); registered as
// "ui.handler.menu.eq_items". Eight slots (views 100 to 107) take the hunter's items by drags
// from the list of "eqitem_base" records; the pointer layer's view 200 shows the dragged item.
#pragma once

#include "ui/menus/gear/meq_gearhdl.h"

constexpr u32 meq_items_slots = 8;
constexpr u32 meq_items_first_slot_view = 100;   // slot n is view 100 + n
constexpr u32 meq_items_drag_icon_view = 200;    // of the pointer layer

class meq_itemshdl_t : public meq_gearhdl_t {
public:
    meq_itemshdl_t();

    // Set by the screen that opens this one (1 free hunt, 2 challenges, 3 missions, 4 tournaments);
    // the back button returns to that screen; any other code keeps this screen open.
    static int return_code;
    // The window of a return code: group and name, both null when the code names none.
    static meq_return_t return_window_of(int code);

    i32 slot_of_view(u32 view_id) const override;
    u32 view_of_slot(u32 slot) const override;
    meq_return_t return_window() const override;
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

    // The entry's item into the slot of the view (its text names the record); false when nothing
    // changed.
    bool put_item(const ui_view_t* slot_view, const ui_list_item_t* entry);

protected:
    // Entries "%s|%s" of "icon" and "short"; slots "%s|%s" of "icon" and "glow", " | " when empty;
    // the dragged icon is the entry's icon twice.
    void entry_pml(const def_obj_t* record, char* out, u32 size) const override;
    void slot_pml(const def_obj_t* clone, char* out, u32 size) const override;
    const char* empty_slot_pml() const override;
    void drag_icon_pml(const char* pml, char* out, u32 size) const override;
    // An item already in a slot stays; else it takes the first empty slot, or the last when all
    // are full.
    void entry_double_clicked(const char* text) override;
};
