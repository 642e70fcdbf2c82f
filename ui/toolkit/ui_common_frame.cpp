/*
 * Fills a border's images, flags, colour and text from the template that the look names.
 * apply_template() writes through set_value(), so the border receives them as it would any exposed
 * value, and it can run again whenever a new look or value calls for it. The value takes part in
 * the text alone.
 */
#include "ui/toolkit/ui_common_frame.h"

#include "tolv/vtext.h"
#include "ui/toolkit/ui_template_set.h"

// The class's exposed values, built at first use: they copy records of the base chain, which
// must be in place first.
const evalue_def_t* ui_common_frame_t::values_chain()
{
    // Each record links to the next by index and the last to the border's own chain, so a record
    // put in between means renumbering the links after it.
    static const evalue_def_t common_frame_values[] = {
        look_value(&common_frame_values[1]),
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

namespace {

const char* const default_material = "/materials/2d/uidefault.mat";

}  // namespace

void ui_common_frame_t::apply_template()
{
    const ui_template_set_t& set = template_start_sized();
    // A template without a colour leaves the present one as it is.
    if (const char* c = set.get_template_value(look, "color", nullptr)) {
        color = static_cast<u32>(v_atoi(c));
        changed(ui_changed_content);
    }
    // A key the template lacks is written with its fallback rather than skipped; otherwise an
    // image from the previous look would stay on the frame.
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
