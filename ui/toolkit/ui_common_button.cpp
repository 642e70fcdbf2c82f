#include "ui/toolkit/ui_common_button.h"

#include <cstdio>

namespace {

evalue_def_t common_button_values[] = {
    {"look", "0", ev_int, 0, sizeof(i32), ev_field<&ui_common_button_t::look>, &ui_mark_ops<ui_mark_look>, nullptr,
     &common_button_values[1]},
    {"value", "", ev_string, 0, ui_value_size, ev_field<&ui_common_button_t::value>, &ui_mark_ops<ui_mark_value>,
     nullptr, &common_button_values[2]},
    {"value2", "", ev_string, 0, ui_value_size, ev_field<&ui_common_button_t::value2>, &ui_mark_ops<ui_mark_value>,
     nullptr, nullptr},
};

const char* const default_state =
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=%s><ret>"
    "<align hstyle=center vstyle=center>%s</align>";

}  // namespace

ui_common_button_t::ui_common_button_t()
{
    value[0] = value2[0] = '\0';
    value_marks |= ui_mark_look;
}

const evalue_def_t* ui_common_button_t::get_evalue_root() const
{
    if (!common_button_values[2].next) common_button_values[2].next = ui_button_t::get_evalue_root();
    return common_button_values;
}

void ui_common_button_t::apply_template()
{
    char text[ui_pml_size];
    auto state = [&](const char* name, const char* colour, const char* shown) {
        std::snprintf(text, sizeof text, default_state, colour, shown);
        (void)set_value(name, text);
    };
    state("n_pml", "30ffffff", value);
    state("s_pml", "3000ffff", value);
    state("d_pml", "30404040", value);
    if (button_type == ui_button_check) state("s2_pml", "3000ffff", value2);
    if (button_type == ui_button_radio) state("s2_pml", "3000ffff", value);
    state("p_pml", "3000ff00", button_type == ui_button_check ? value2 : value);
}

void ui_common_button_t::handler()
{
    if (value_marks & (ui_mark_look | ui_mark_value)) {
        value_marks &= ~(ui_mark_look | ui_mark_value);
        apply_template();
    }
    ui_button_t::handler();
}
