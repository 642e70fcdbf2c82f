#include "ui/toolkit/ui_common_inputline.h"

#include "tolv/def_obj.h"
#include "ui/toolkit/ui_common_text.h"
#include "ui/toolkit/ui_template_set.h"

namespace {

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* common_input_values_chain()
{
    static const evalue_def_t common_input_values[] = {
        {"look", "0", ev_int, 0, sizeof(i32), ev_field<&ui_common_inputline_t::look>, ui_look_ops(&ui_templates_inputline),
         nullptr, &common_input_values[1]},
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

}  // namespace

ui_common_inputline_t::ui_common_inputline_t() = default;

const evalue_def_t* ui_common_inputline_t::get_evalue_root() const
{
    return common_input_values_chain();
}

i32 ui_common_inputline_t::init(i32 stage)
{
    const i32 base = ui_inputline_t::init(stage);
    if (base != 0 || stage != 0) return base;
    ui_templates_inputline().count_in(&instanced);
    const def_obj_t* t = ui_templates_inputline().get(look);
    const char* limit_text = t ? t->get_value("limit") : nullptr;
    const char* keep_text = t ? t->get_value("keep_input") : nullptr;
    if (limit_text) (void)set_value("limit", limit_text);
    if (keep_text) (void)set_value("keep_input", keep_text);
    apply_template();
    return 0;
}

void ui_common_inputline_t::destroy(i32 stage)
{
    if (stage == 0) ui_templates_inputline().count_out(&instanced);
    ui_inputline_t::destroy(stage);
}

void ui_common_inputline_t::apply_template()
{
    value_marks &= ~ui_mark_look;
    const ui_template_set_t& set = ui_templates_inputline();
    if (ui_template_apply_size(this, set.get(look))) changed(ui_changed_rect);
    const char* style_text = set.get_template_value(look, "style", nullptr);
    (void)set_value("style", style_text ? style_text : "%s");
    const char* cursor = set.get_template_value(look, "cursor", nullptr);
    (void)set_value("cursor", cursor ? cursor : "_");
    changed(ui_changed_content);
}

void ui_common_inputline_t::handler()
{
    if (value_marks & ui_mark_look) apply_template();
    ui_inputline_t::handler();
}
