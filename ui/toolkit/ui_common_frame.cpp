#include "ui/toolkit/ui_common_frame.h"

#include "tolv/vtext.h"
#include "ui/toolkit/ui_template_set.h"

namespace {

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* common_frame_values_chain()
{
    static const evalue_def_t common_frame_values[] = {
        {"look", "0", ev_int, 0, sizeof(i32), ev_field<&ui_common_frame_t::look>, ui_look_ops(&ui_templates_frame), nullptr,
         &common_frame_values[1]},
        {"value", "", ev_string, 0, ui_value_size, ev_field<&ui_common_frame_t::value>, &ui_mark_ops<ui_mark_value>, nullptr,
         &common_frame_values[2]},
        ui_hidden_value(ui_border_values(), "text", &common_frame_values[3]),
        ui_hidden_value(ui_border_values(), "tile", &common_frame_values[4]),
        ui_hidden_value(ui_border_values(), "hline", &common_frame_values[5]),
        ui_hidden_value(ui_border_values(), "vline", &common_frame_values[6]),
        ui_hidden_value(ui_border_values(), "inside_inset", &common_frame_values[7]),
        ui_hidden_value(ui_border_values(), "inside_tile", &common_frame_values[8]),
        ui_hidden_value(ui_border_values(), "inside", &common_frame_values[9]),
        ui_hidden_value(ui_border_values(), "corner", &common_frame_values[10]),
        ui_hidden_value(ui_border_values(), "color", ui_border_values()),
    };
    return common_frame_values;
}

const char* const default_material = "/materials/2d/uidefault.mat";

}  // namespace

ui_common_frame_t::ui_common_frame_t()
{
    value[0] = '\0';
}

const evalue_def_t* ui_common_frame_t::get_evalue_root() const
{
    return common_frame_values_chain();
}

i32 ui_common_frame_t::init(i32 stage)
{
    const i32 base = ui_border_t::init(stage);
    if (base != 0 || stage != 0) return base;
    ui_templates_frame().count_in(&instanced);
    apply_template();
    return 0;
}

void ui_common_frame_t::destroy(i32 stage)
{
    if (stage == 0) ui_templates_frame().count_out(&instanced);
    ui_border_t::destroy(stage);
}

void ui_common_frame_t::apply_template()
{
    value_marks &= ~(ui_mark_look | ui_mark_value);
    const ui_template_set_t& set = ui_templates_frame();
    if (ui_template_apply_size(this, set.get(look))) changed(ui_changed_rect);
    if (const char* c = set.get_template_value(look, "color", nullptr)) {
        color = static_cast<u32>(v_atoi(c));
        changed(ui_changed_content);
    }
    auto key_or = [&](const char* key, const char* fallback) {
        const char* found = set.get_template_value(look, key, nullptr);
        (void)set_value(key, found ? found : fallback);
    };
    key_or("corner", default_material);
    key_or("hline", default_material);
    key_or("vline", default_material);
    key_or("inside", "");
    key_or("tile", "false");
    key_or("inside_tile", "false");
    key_or("inside_inset", "true");
    const char* t = set.get_template_value(look, "text", value);
    (void)set_value("text", t ? t : "");
}

void ui_common_frame_t::handler()
{
    if (value_marks & (ui_mark_look | ui_mark_value)) apply_template();
    ui_border_t::handler();
}
