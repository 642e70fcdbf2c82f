/*
 * Copies a checkpoint record into the views when the window shows and writes an edit back as soon
 * as a view reports it. on_wcreate gives the slider its range before on_wshow places it, and
 * handle turns view actions into record writes. The slider counts whole metres while the record
 * holds world units, so both directions convert. Without a bound record the views stay as they are
 * and edits are dropped.
 */
#include "editor/echpointhdl.h"

#include "editor/eprop_views.h"
#include "tolv/def_obj.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr f32 new_diameter = 500.0f;   // world units: what a new checkpoint has

}  // namespace

echpointhdl_t::echpointhdl_t() = default;

void echpointhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(echpoint_close_view);
    eprop_set_range(eprop_view(this, echpoint_diameter_view), echpoint_least_metres, echpoint_most_metres);
    (void)set_silent_id(echpoint_diameter_view);
}

void echpointhdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (!bound) return;
    eprop_set_input(eprop_view(this, echpoint_name_view), bound->get_dvalue("name", ""));
    // The box shows the opposite of the stored flag: a record without "no_score" reads as false
    // and the box is checked.
    eprop_set_checked(eprop_view(this, echpoint_counts_view), !bound->get_bool("no_score", false));
    eprop_set_input(eprop_view(this, echpoint_message_view), bound->get_dvalue("message", ""));
    // A record without the key gives 500 / 50 = 10 metres.
    const f32 metres = bound->get_real("diameter", new_diameter) / echpoint_units_per_metre;
    eprop_place_slider(eprop_view(this, echpoint_diameter_view),
                       eprop_round_within(metres, echpoint_least_metres, echpoint_most_metres));
}

bool echpointhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return base;
    if (eprop_escape(this, view, code, param)) {
        if (!eprop_press(this, echpoint_close_view)) (void)ui_whide(window_item);
        return true;
    }
    const bool name = view->id == echpoint_name_view;
    const bool message = view->id == echpoint_message_view;
    if (code == ui_act_validate && param && (name || message)) {
        // The verdict goes back to the input line through param; name and message have different
        // rules.
        param->text.accept = name ? eprop_name_text(param->text.text) : eprop_quote_free(param->text.text);
        return true;
    }
    if (code == ui_act_text_changed && (name || message)) {
        if (bound && param) (void)bound->set_value(name ? "name" : "message", param->text.text ? param->text.text : "");
        return true;
    }
    if (code != ui_act_activate) return base;
    switch (view->id) {
    case echpoint_close_view: (void)ui_whide(window_item); return true;
    case echpoint_diameter_view:
        if (bound && param) {
            // A slider at 30 metres is stored as 30 * 50 = 1500 units.
            const i32 metres = eprop_round_within(static_cast<f32>(param->value), echpoint_least_metres, echpoint_most_metres);
            (void)bound->set_real("diameter", static_cast<f32>(metres) * echpoint_units_per_metre);
        }
        return true;
    case echpoint_counts_view:
        if (bound && param) (void)bound->set_bool("no_score", param->checked == 0);
        return true;
    default: return base;
    }
}
