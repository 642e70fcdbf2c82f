// The checkpoint properties dialog: edits one "checkpoint" record of the mission (name,
// message, diameter, whether it counts for the score); registered as
// "ui.handler.edit.checkpoint_prop", window "checkpoint_props", layout "/ui/echpoint.esc".
#pragma once

#include "editor/eprophdl.h"

// View ids of "/ui/echpoint.esc".
constexpr u32 echpoint_close_view = 1;      // button: hides the dialog
constexpr u32 echpoint_name_view = 10;      // input line: "name"; letters, digits and "_"
constexpr u32 echpoint_message_view = 20;   // input line: "message"
constexpr u32 echpoint_diameter_view = 30;  // slider: "diameter" in metres, 2 to 100
constexpr u32 echpoint_counts_view = 40;    // check box: checked while the checkpoint counts ("no_score" false)

constexpr i32 echpoint_least_metres = 2;
constexpr i32 echpoint_most_metres = 100;
constexpr f32 echpoint_units_per_metre = 50.0f;   // world units (0.02 m each)

// Every change is written into the bound record at once; the dialog has no cancel.
class echpointhdl_t : public eprophdl_t {
public:
    echpointhdl_t();

    // View 1 plays the accept sound; the slider, silent, gets its range.
    void on_wcreate() override;
    // Fills the views from the bound record: a diameter outside 100 to 5000 units puts the
    // slider at its end, and the stored value stays until the slider moves.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
};
