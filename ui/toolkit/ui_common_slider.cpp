/*
 * Picks the slider's knob, track and margin from its template by the slider's shape.
 * apply_template() adds a suffix for the direction to each key, looks it up with the value, and
 * stores the result under the plain name that the base slider reads. Since the shape decides the
 * keys, changed() applies the template again whenever the rectangle changes on an instanced
 * slider.
 */
#include "ui/toolkit/ui_common_slider.h"

#include <cstdio>
#include <initializer_list>

#include "ui/toolkit/ui_template_set.h"

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* ui_common_slider_t::values_chain()
{
    static const evalue_def_t common_slider_values[] = {
        look_value(&common_slider_values[1]),
        {"value", "", ev_string, 0, ui_value_size, ev_field<&ui_common_slider_t::value>, &ui_mark_ops<ui_mark_value>,
         nullptr, &common_slider_values[2]},
        ui_hidden_value(ui_slider_values(), "margin", &common_slider_values[3]),
        ui_hidden_value(ui_slider_values(), "d_pml", &common_slider_values[4]),
        ui_hidden_value(ui_slider_values(), "p_pml", &common_slider_values[5]),
        ui_hidden_value(ui_slider_values(), "n_pml", &common_slider_values[6]),
        ui_hidden_value(ui_slider_values(), "s_pml", &common_slider_values[7]),
        ui_hidden_value(ui_slider_values(), "d_background", &common_slider_values[8]),
        ui_hidden_value(ui_slider_values(), "n_background", ui_slider_values()),
    };
    return common_slider_values;
}

namespace {

// Matched by index with the names in apply_template(): normal first, then "s_pml", "p_pml" and
// "d_pml". Both must keep the same order.
const char* const knob_defaults[] = {
    "<img src=/materials/2d/uidefault.mat color=30ffffff><ret><offset hshift=4 vshift=4>X",
    "<img src=/materials/2d/uidefault.mat color=3000ffff><ret><offset hshift=4 vshift=4>X",
    "<img src=/materials/2d/uidefault.mat color=3000ff00><ret><offset hshift=4 vshift=4>X",
    "<img src=/materials/2d/uidefault.mat color=30404040><ret><offset hshift=4 vshift=4>X",
};
const char* const track_default = "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=30ff0000>";

}  // namespace

// The defaults are used as they are: they hold no placeholder and are no format.
void ui_common_slider_t::apply_template()
{
    const ui_template_set_t& set = template_start();
    // A slider 16 wide and 200 high is vertical; 200 by 16 is horizontal, and so is a square one.
    const char* suffix = rect.width() < rect.height() ? "_vert" : "_horiz";
    const char* names[] = {"n_pml", "s_pml", "p_pml", "d_pml"};
    // The longest key, "d_background_horiz", takes 19 bytes with its terminator.
    char key[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(key, sizeof key, "%s%s", names[i], suffix);
        // For a vertical slider "n_pml" is looked up as "n_pml_vert" but stored as "n_pml". The
        // qualified call below goes straight to the entity_base_t version, past any override.
        const char* found = set.get_template_value(look, key, value);
        (void)entity_base_t::set_value(names[i], found ? found : knob_defaults[i]);
    }
    for (const char* name : {"n_background", "d_background"}) {
        std::snprintf(key, sizeof key, "%s%s", name, suffix);
        const char* found = set.get_template_value(look, key, value);
        (void)entity_base_t::set_value(name, found ? found : track_default);
    }
    std::snprintf(key, sizeof key, "margin%s", suffix);
    const char* margin_text = set.get_template_value(look, key, value);
    (void)entity_base_t::set_value("margin", margin_text ? margin_text : "0");
}

void ui_common_slider_t::changed(u32 bits)
{
    // Comes before the base call, so that the base handles the new rectangle with the images and
    // margin of the right direction already in place.
    if ((bits & ui_changed_rect) && instanced) apply_template();
    ui_slider_t::changed(bits);
}
