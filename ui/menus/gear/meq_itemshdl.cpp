/*
 * Gives the item screen's answers to the shared gear base: which view shows which slot, how
 * entries, slots and the dragged icon are marked up, and which window the back button leads to.
 * put_item and a double click both end in the base's put_entry, which takes a slot view and a
 * record name. The return code is static, so it belongs to no single instance and must be set by
 * the opening screen.
 */
#include "ui/menus/gear/meq_itemshdl.h"

#include <cstdio>
#include <cstring>

#include "tolv/def_obj.h"

int meq_itemshdl_t::return_code = 0;

meq_itemshdl_t::meq_itemshdl_t() : meq_gearhdl_t("meq_itemshdl_t", meq_items_slots, meq_items_drag_icon_view, "eqitem_base")
{
}

meq_return_t meq_itemshdl_t::return_window_of(int code)
{
    switch (code) {
    case 1: return {"menu", "free_hunt"};
    case 2: return {"menu", "challenges"};
    case 3: return {"menu", "user_missions"};
    case 4: return {"menu", "tournaments"};
    default: return {nullptr, nullptr};
    }
}

meq_return_t meq_itemshdl_t::return_window() const
{
    return return_window_of(return_code);
}

i32 meq_itemshdl_t::slot_of_view(u32 view_id) const
{
    // The upper bound is exclusive: view 107 gives slot 7 and view 108 gives -1. The lower test
    // also keeps the unsigned subtraction below from wrapping.
    if (view_id < meq_items_first_slot_view || view_id >= meq_items_first_slot_view + meq_items_slots) return -1;
    return static_cast<i32>(view_id - meq_items_first_slot_view);
}

u32 meq_itemshdl_t::view_of_slot(u32 slot) const
{
    return meq_items_first_slot_view + slot;
}

const char* meq_itemshdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    return entry_hint(view, param, "@@g_eq_itemrefused@@", "@@g_eq_dragitem@@");
}

bool meq_itemshdl_t::put_item(const ui_view_t* slot_view, const ui_list_item_t* entry)
{
    return entry && put_entry(slot_view, entry->text);
}

void meq_itemshdl_t::entry_pml(const def_obj_t* record, char* out, u32 size) const
{
    (void)std::snprintf(out, size, "%s|%s", record->get_dvalue("icon", ""), record->get_dvalue("short", ""));
}

void meq_itemshdl_t::slot_pml(const def_obj_t* clone, char* out, u32 size) const
{
    (void)std::snprintf(out, size, "%s|%s", clone->get_dvalue("icon", ""), clone->get_dvalue("glow", ""));
}

const char* meq_itemshdl_t::empty_slot_pml() const
{
    return " | ";
}

// The item's icon stands for both the plain and the highlighted picture while it is dragged.
void meq_itemshdl_t::drag_icon_pml(const char* pml, char* out, u32 size) const
{
    const char* bar = std::strchr(pml, '|');
    // The icon is everything before the first bar, so "a|b" becomes "a|a"; mark-up without a bar
    // is taken whole.
    const int icon = static_cast<int>(bar ? bar - pml : static_cast<std::ptrdiff_t>(std::strlen(pml)));
    (void)std::snprintf(out, size, "%.*s|%.*s", icon, pml, icon, pml);
}

void meq_itemshdl_t::entry_double_clicked(const char* text)
{
    // put_entry takes a copy held in another slot out first, so without this test a double click
    // would move the item.
    if (slot_holding(text) >= 0) return;
    u32 target = meq_items_slots - 1;   // all full: the last slot's item is replaced
    for (u32 slot = 0; slot < meq_items_slots; ++slot)
        if (!slot_names[slot][0]) {
            target = slot;
            break;
        }
    (void)put_entry(window ? window->find_view(view_of_slot(target)) : nullptr, text);
}
