#include "ui/toolkit/ui_common_text.h"

#include "ui/toolkit/ui_template_set.h"

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* ui_common_text_t::values_chain()
{
    static const evalue_def_t common_text_values[] = {
        look_value(&common_text_values[1]),
        {"value", "", ev_string, 0, ui_value_size, ev_field<&ui_common_text_t::value>, &ui_mark_ops<ui_mark_value>, nullptr,
         &common_text_values[2]},
        {"text", "", ev_string, ev_hidden, ui_text_size, ev_field<&ui_text_t::text>, &ui_mark_ops<ui_mark_text>, nullptr,
         ui_text_values()},
    };
    return common_text_values;
}

namespace {

const char* const default_text =
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret>"
    "<align hstyle=center vstyle=center>\\y%s</align>";

}  // namespace

void ui_common_text_t::apply_template()
{
    const ui_template_set_t& set = template_start_sized();
    (void)set_value("text", ui_template_or(set, look, "text", value, default_text));
}

void ui_common_text_t::get_bounds(ui_rect_t* out)
{
    apply_marked();
    ui_text_t::get_bounds(out);
}
