/*
 * Builds the list's items from common buttons and sizes them by their look. The base list calls
 * the spawn, style and blank hooks; they hand the buttons plain text in both values, and each
 * button's template draws it. On a look change handler() restyles the buttons, runs the base, then
 * measures the first button and rebuilds the items with its size.
 */
#include "ui/toolkit/ui_common_list.h"

#include <cstdio>
#include <cstring>

#include "ui/toolkit/ui_button.h"
#include "ui/toolkit/ui_template_set.h"

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* ui_common_list_t::values_chain()
{
    static const evalue_def_t common_list_values[] = {
        look_value(&common_list_values[1]),
        ui_hidden_value(ui_list_values(), "p_pml", &common_list_values[2]),
        ui_hidden_value(ui_list_values(), "d_pml", &common_list_values[3]),
        ui_hidden_value(ui_list_values(), "s_pml", &common_list_values[4]),
        ui_hidden_value(ui_list_values(), "n_pml", ui_list_values()),
    };
    return common_list_values;
}

c_item_t* ui_common_list_t::spawn_item_button()
{
    c_item_t* item = ui_spawn_ci("ui.comp.common.button");
    ui_view_t* button = ui_view_of(item);
    if (!button) return item;
    ui_set_look(button, look);
    (void)ui_init_ci(item);
    return item;
}

void ui_common_list_t::style_item_button(ui_button_t* button, const char* text)
{
    char current[ui_value_size];
    // Unchanged text is left alone, because setting a value marks it and would make the button
    // apply its template again.
    if (button->get_value("value", current, sizeof current) >= 0 && std::strcmp(current, text) == 0) return;
    (void)button->set_value("value", text);
    (void)button->set_value("value2", text);
}

void ui_common_list_t::blank_item_button(ui_button_t* button)
{
    (void)button->set_value("value", "");
    (void)button->set_value("value2", "");
}

void ui_common_list_t::handler()
{
    if (value_marks & ui_mark_look) {
        for (u32 i = 0; i < button_count; ++i) ui_set_look(button_at(i), look);
        build_items(true);
    }
    ui_list_t::handler();
    // The mark is kept through the base handler and cleared here, also when the list has no button
    // to measure.
    if (!(value_marks & ui_mark_look)) return;
    value_marks &= ~ui_mark_look;
    ui_button_t* first = button_at(0);
    if (!first) return;
    first->handler();   // the template applies in its frame
    char text[32];
    if (!(first->size_flags & 1)) {
        // Goes through set_value() as text, so a width of 120 is passed as "120.000000". A set
        // size flag means that the button gives no size of its own for that axis.
        std::snprintf(text, sizeof text, "%f", first->rect.width());
        (void)set_value("item_width", text);
    }
    if (!(first->size_flags & 2)) {
        std::snprintf(text, sizeof text, "%f", first->rect.height());
        (void)set_value("item_height", text);
    }
    // The rebuild below does the layout with the new item size, so a pending layout mark would
    // only repeat it.
    value_marks &= ~ui_mark_list_layout;
    build_items(true);
}
