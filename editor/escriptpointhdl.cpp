/*
 * Shows one bound record in a dialog and writes each change straight back. on_wshow turns the
 * stored radius into a slider step, and handle turns a step back into units, so both share the
 * step limits and units per step. Without a bound record, showing leaves the views as they were
 * and moving the slider writes nothing.
 */
#include "editor/escriptpointhdl.h"

#include "editor/eprop_views.h"
#include "tolv/def_obj.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr f32 new_radius = 1000.0f;   // world units: what a new script point has

}  // namespace

escriptpointhdl_t::escriptpointhdl_t() = default;

void escriptpointhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(escriptpoint_close_view);
    eprop_set_range(eprop_view(this, escriptpoint_radius_view), escriptpoint_least_step, escriptpoint_most_step);
    (void)set_silent_id(escriptpoint_radius_view);
}

void escriptpointhdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (!bound) return;
    eprop_set_input(eprop_view(this, escriptpoint_name_view), bound->get_dvalue("name", bound->get_name()));
    // A record without a radius shows 1000 / 50 = step 20; showing alone never writes this
    // default.
    const f32 steps = bound->get_real("radius", new_radius) / escriptpoint_units_per_step;
    eprop_place_slider(eprop_view(this, escriptpoint_radius_view),
                       eprop_round_within(steps, escriptpoint_least_step, escriptpoint_most_step));
}

bool escriptpointhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return base;
    if (eprop_escape(this, view, code, param)) {
        // Without a button to press, the window is hidden directly, so Escape still closes it.
        if (!eprop_press(this, escriptpoint_close_view)) (void)ui_whide(window_item);
        return true;
    }
    if (view->id == escriptpoint_name_view && eprop_name_line(bound, code, param)) return true;
    if (code != ui_act_activate) return base;
    switch (view->id) {
    case escriptpoint_close_view: (void)ui_whide(window_item); return true;
    case escriptpoint_radius_view:
        // Step 7 is stored as 7 * 50 = 350.
        if (bound && param) {
            const i32 step = eprop_round_within(static_cast<f32>(param->value), escriptpoint_least_step, escriptpoint_most_step);
            (void)bound->set_real("radius", static_cast<f32>(step) * escriptpoint_units_per_step);
        }
        return true;
    default: return base;
    }
}
