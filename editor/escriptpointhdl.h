// The script point dialog: edits one "script_point" record of the mission (its name and its
// radius), the places that animal scripts name; registered as "ui.handler.edit.scriptpoint_prop",
// window "scriptpoint_props", layout "/ui/escriptpoint.esc".
#pragma once

#include "editor/eprophdl.h"

// View ids of "/ui/escriptpoint.esc".
constexpr u32 escriptpoint_close_view = 1;    // button: hides the dialog
constexpr u32 escriptpoint_name_view = 10;    // input line: "name"; letters, digits and "_"
constexpr u32 escriptpoint_radius_view = 20;  // slider: "radius" in steps of 50 units, 2 to 100

constexpr i32 escriptpoint_least_step = 2;
constexpr i32 escriptpoint_most_step = 100;
constexpr f32 escriptpoint_units_per_step = 50.0f;   // world units (one metre)

// Every change is written into the bound record at once; the dialog has no cancel.
class escriptpointhdl_t : public eprophdl_t {
public:
    escriptpointhdl_t();

    // View 1 plays the accept sound; the slider, silent, gets its range.
    void on_wcreate() override;
    // The name, or the record's object name without one; the radius's nearest step, a radius
    // outside 100 to 5000 units at the slider's end (stored as it is until the slider moves).
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
};
