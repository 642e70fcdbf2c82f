/*
 * Makes the drop button a common button and keeps the two in step. The base's layout calls
 * make_button(), which gives the button the look before its init; set_button_text() then hands
 * over plain text for the button's own template to style. When the look changes, handler() passes
 * it to the button and takes over the size that results.
 */
#include "ui/toolkit/ui_common_dropdown.h"

#include <cstdio>

#include "ui/toolkit/ui_template_set.h"

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* ui_common_dropdown_t::values_chain()
{
    static const evalue_def_t common_dropdown_values[] = {
        look_value(&common_dropdown_values[1]),
        ui_hidden_value(ui_dropdown_values(), "p_pml", &common_dropdown_values[2]),
        ui_hidden_value(ui_dropdown_values(), "d_pml", &common_dropdown_values[3]),
        ui_hidden_value(ui_dropdown_values(), "s_pml", &common_dropdown_values[4]),
        ui_hidden_value(ui_dropdown_values(), "n_pml", ui_dropdown_values()),
    };
    return common_dropdown_values;
}

c_item_t* ui_common_dropdown_t::make_button()
{
    c_item_t* item = ui_spawn_ci("ui.comp.common.button");
    ui_button_t* button = dynamic_cast<ui_button_t*>(ui_view_of(item));
    if (!button) return item;
    ui_set_look(button, look);
    (void)ui_init_ci(item);
    // Set after the init, since a common button's template may name a type of its own.
    button->button_type = ui_button_check;
    return item;
}

void ui_common_dropdown_t::set_button_text(ui_button_t* target, const char* text)
{
    (void)target->set_value("value", text);
    (void)target->set_value("value2", text);
}

void ui_common_dropdown_t::handler()
{
    ui_button_t* b = get_button();
    if ((value_marks & ui_mark_look) && b) ui_set_look(b, look);
    ui_dropdown_t::handler();
    if (!(value_marks & ui_mark_look)) return;
    value_marks &= ~ui_mark_look;
    if (!b) return;
    b->handler();   // the template applies in its frame
    size_flags = b->size_flags;
    bool moved = false;
    // A clear bit 1 takes the width from the button: left 10 and a button 80 wide give right 90.
    // Bit 2 does the same for the height, with the bottom edge staying put.
    if (!(b->size_flags & 1)) {
        rect.right = rect.left + b->rect.width();
        moved = true;
    }
    if (!(b->size_flags & 2)) {
        rect.top = rect.bottom + b->rect.height();
        moved = true;
    }
    if (moved) changed(ui_changed_rect);
}
