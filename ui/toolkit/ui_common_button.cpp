#include "ui/toolkit/ui_common_button.h"

#include <strings.h>

#include <cstdio>

#include "tolv/def_obj.h"
#include "ui/toolkit/ui_template_set.h"

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* ui_common_button_t::values_chain()
{
    static const evalue_def_t common_button_values[] = {
        look_value(&common_button_values[1]),
        {"value", "", ev_string, 0, ui_value_size, ev_field<&ui_common_button_t::value>, &ui_mark_ops<ui_mark_value>,
         nullptr, &common_button_values[2]},
        {"value2", "", ev_string, 0, ui_value_size, ev_field<&ui_common_button_t::value2>, &ui_mark_ops<ui_mark_value>,
         nullptr, &common_button_values[3]},
        ui_hidden_value(ui_button_values(), "p_pml", &common_button_values[4]),
        ui_hidden_value(ui_button_values(), "d_pml", &common_button_values[5]),
        ui_hidden_value(ui_button_values(), "s2_pml", &common_button_values[6]),
        ui_hidden_value(ui_button_values(), "s_pml", &common_button_values[7]),
        ui_hidden_value(ui_button_values(), "n_pml", ui_button_values()),
    };
    return common_button_values;
}

namespace {

// The default look of every state, with the state's colour; "%%s" takes the text. The inactive
// state lies on a dark box with its text grey, as the looks of "/defs/ui/btn.def" draw it, so that
// a button that does nothing reads so over any part of the scene.
const char* const default_formats[] = {
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret><align hstyle=center vstyle=center>%s</align>",
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=3000ffff><ret><align hstyle=center vstyle=center>%s</align>",
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=90262626><ret><color value=ffa8a8a8><align hstyle=center vstyle=center>%s</align>",
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=3000ff00><ret><align hstyle=center vstyle=center>%s</align>",
};

}  // namespace

void ui_common_button_t::changed(u32 bits)
{
    if (bits & (ui_changed_rect | ui_changed_area)) {
        const def_obj_t* t = ui_templates_button().get(look);
        f32 off[4];
        const char* areaoff = t ? t->get_value("areaoff") : nullptr;
        if (areaoff && std::sscanf(areaoff, "%f %f %f %f", &off[0], &off[1], &off[2], &off[3]) == 4) {
            area = {rect.left + off[0], rect.right - off[1], rect.top - off[2], rect.bottom + off[3]};
            area_set = true;
        }
    }
    ui_button_t::changed(bits);
}

void ui_common_button_t::apply_template()
{
    const ui_template_set_t& set = template_start();
    const def_obj_t* t = set.get(look);
    u32 bits = ui_template_apply_size(this, t) ? ui_changed_rect : 0u;
    if (t && t->get_value("areaoff")) bits |= ui_changed_area;
    if (bits) changed(bits);
    const char* type = t ? t->get_value("type") : nullptr;
    if (type) {
        const char* const types[] = {"normal", "check", "radio", "menu"};
        for (i32 i = 0; i < 4; ++i)
            if (strcasecmp(type, types[i]) == 0) button_type = i;
    }
    (void)set_value("n_pml", ui_template_or(set, look, "n_pml", value, default_formats[0]));
    (void)set_value("s_pml", ui_template_or(set, look, "s_pml", value, default_formats[1]));
    (void)set_value("d_pml", ui_template_or(set, look, "d_pml", value, default_formats[2]));
    if (button_type == ui_button_check)
        (void)set_value("s2_pml", ui_template_or(set, look, "s2_pml", value2, default_formats[1]));
    if (button_type == ui_button_radio)
        (void)set_value("s2_pml", ui_template_or(set, look, "s2_pml", value, default_formats[1]));
    (void)set_value("p_pml", ui_template_or(set, look, "p_pml", button_type == ui_button_check ? value2 : value,
                                            default_formats[3]));
}
