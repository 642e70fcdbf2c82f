#include "ui/toolkit/ui_common_text.h"

#include "ui/toolkit/ui_template_set.h"

namespace {

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* common_text_values_chain()
{
    static const evalue_def_t common_text_values[] = {
        {"look", "0", ev_int, 0, sizeof(i32), ev_field<&ui_common_text_t::look>, ui_look_ops(&ui_templates_text), nullptr,
         &common_text_values[1]},
        {"value", "", ev_string, 0, ui_value_size, ev_field<&ui_common_text_t::value>, &ui_mark_ops<ui_mark_value>, nullptr,
         &common_text_values[2]},
        {"text", "", ev_string, ev_hidden, ui_text_size, ev_field<&ui_text_t::text>, &ui_mark_ops<ui_mark_text>, nullptr,
         ui_text_values()},
    };
    return common_text_values;
}

const char* const default_text =
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret>"
    "<align hstyle=center vstyle=center>\\y%s</align>";

}  // namespace

ui_common_text_t::ui_common_text_t()
{
    value[0] = '\0';
}

const evalue_def_t* ui_common_text_t::get_evalue_root() const
{
    return common_text_values_chain();
}

i32 ui_common_text_t::init(i32 stage)
{
    const i32 base = ui_text_t::init(stage);
    if (base != 0 || stage != 0) return base;
    ui_templates_text().count_in(&instanced);
    apply_template();
    return 0;
}

void ui_common_text_t::destroy(i32 stage)
{
    if (stage == 0) ui_templates_text().count_out(&instanced);
    ui_text_t::destroy(stage);
}

void ui_common_text_t::apply_template()
{
    value_marks &= ~(ui_mark_look | ui_mark_value);
    const ui_template_set_t& set = ui_templates_text();
    if (ui_template_apply_size(this, set.get(look))) changed(ui_changed_rect);
    (void)set_value("text", ui_template_or(set, look, "text", value, default_text));
}

void ui_common_text_t::handler()
{
    if (value_marks & (ui_mark_look | ui_mark_value)) apply_template();
    ui_text_t::handler();
}

void ui_common_text_t::get_bounds(ui_rect_t* out)
{
    if (value_marks & (ui_mark_look | ui_mark_value)) apply_template();
    ui_text_t::get_bounds(out);
}
