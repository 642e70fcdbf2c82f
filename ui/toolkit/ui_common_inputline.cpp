#include "ui/toolkit/ui_common_inputline.h"

#include "tolv/def_obj.h"
#include "ui/toolkit/ui_template_set.h"

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* ui_common_inputline_t::values_chain()
{
    static const evalue_def_t common_input_values[] = {
        look_value(&common_input_values[1]),
        {"keep_input", "true", ev_bool, 0, sizeof(bool), ev_field<&ui_inputline_t::keep_input>, nullptr, nullptr,
         &common_input_values[2]},
        {"limit", "0", ev_uint, 0, sizeof(u32), ev_field<&ui_inputline_t::limit>, &ui_mark_ops<ui_mark_input_limit>, nullptr,
         &common_input_values[3]},
        {"cursor", "_", ev_string, ev_hidden, ui_pml_size, ev_field<&ui_inputline_t::cursor_text>, nullptr, nullptr,
         &common_input_values[4]},
        {"style", "%s", ev_string, ev_hidden, ui_pml_size, ev_field<&ui_inputline_t::style>, nullptr, nullptr,
         ui_inputline_values()},
    };
    return common_input_values;
}

// The template's limit and keep_input are set once, at init; the user may change them after.
void ui_common_inputline_t::init_template()
{
    const def_obj_t* t = ui_templates_inputline().get(look);
    const char* limit_text = t ? t->get_value("limit") : nullptr;
    const char* keep_text = t ? t->get_value("keep_input") : nullptr;
    if (limit_text) (void)set_value("limit", limit_text);
    if (keep_text) (void)set_value("keep_input", keep_text);
    apply_template();
}

void ui_common_inputline_t::apply_template()
{
    const ui_template_set_t& set = template_start_sized();
    const char* style_text = set.get_template_value(look, "style", nullptr);
    (void)set_value("style", style_text ? style_text : "%s");
    const char* cursor = set.get_template_value(look, "cursor", nullptr);
    (void)set_value("cursor", cursor ? cursor : "_");
    changed(ui_changed_content);
}
