#include "ui/toolkit/ui_common_text.h"

#include <cstdio>

#include "ui/toolkit/ui_template.h"

namespace {

const evalue_def_t common_text_values[] = {
    {"look", "0", ev_int, 0, sizeof(i32), ev_field<&ui_common_text_t::look>, &ui_mark_ops<ui_mark_look>, nullptr,
     &common_text_values[1]},
    {"value", "", ev_string, 0, ui_value_size, ev_field<&ui_common_text_t::value>, &ui_mark_ops<ui_mark_value>, nullptr,
     &common_text_values[2]},
    {"text", "", ev_string, ev_hidden, ui_text_size, ev_field<&ui_text_t::text>, &ui_mark_ops<ui_mark_text>, nullptr,
     nullptr},
};

const char* const default_text =
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret>"
    "<align hstyle=center vstyle=center>\\y%s</align>";

}  // namespace

ui_common_text_t::ui_common_text_t()
{
    value[0] = '\0';
    value_marks |= ui_mark_look;
}

const evalue_def_t* ui_common_text_t::get_evalue_root() const
{
    // The chain goes on into the text's own values after the hidden re-declaration.
    static evalue_def_t chain[3];
    static bool made = false;
    if (!made) {
        chain[0] = common_text_values[0];
        chain[1] = common_text_values[1];
        chain[2] = common_text_values[2];
        chain[0].next = &chain[1];
        chain[1].next = &chain[2];
        chain[2].next = ui_text_t::get_evalue_root();
        made = true;
    }
    return chain;
}

void ui_common_text_t::apply_template()
{
    char filled[ui_text_size];
    std::snprintf(filled, sizeof filled, default_text, value);
    (void)set_value("text", filled);
}

void ui_common_text_t::handler()
{
    if (value_marks & (ui_mark_look | ui_mark_value)) {
        value_marks &= ~(ui_mark_look | ui_mark_value);
        apply_template();
    }
    ui_text_t::handler();
}

void ui_common_text_t::get_bounds(ui_rect_t* out)
{
    if (value_marks & (ui_mark_look | ui_mark_value)) {
        value_marks &= ~(ui_mark_look | ui_mark_value);
        apply_template();
    }
    ui_text_t::get_bounds(out);
}
