// Handler of the options confirmation pop-up ("options_dlg"/"confirm" from "/ui/mconfirm.esc");
// registered as "ui.handler.options.confirm". It asks the player to keep a new display mode and
// counts down 30 seconds; unanswered, it hides itself with keep 0, so the opener undoes the change.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 mconfirm_revert_view = 1;      // the revert button
constexpr u32 mconfirm_keep_view = 2;        // the keep button
constexpr u32 mconfirm_countdown_view = 3;   // the countdown text
constexpr f32 mconfirm_seconds = 30.0f;      // seconds the pop-up waits for an answer
constexpr const char* mconfirm_group = "options_dlg";
constexpr const char* mconfirm_name = "confirm";
constexpr const char* mconfirm_layout = "/ui/mconfirm.esc";

class mconfirmhdl_t : public basehdl_t {
public:
    u8 keep = 0;                          // 1 when the player chose to keep the change
    f32 seconds_left = mconfirm_seconds;  // seconds until the pop-up gives up and hides (keep 0)

    mconfirmhdl_t();
    // Counts down by the host's frame time; at 0 hides the window, else shows the seconds left.
    void handler() override;
    // Activation of the revert button hides the window; of the keep button sets keep and hides it.
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Starts a fresh question: 30 seconds left, keep 0.
    void on_wshow() override;
};

// The confirmation handler of a window item; null when the item holds none. The opener shows
// the window, waits until it is hidden, then reads keep.
mconfirmhdl_t* mconfirmhdl_of(c_item_t* window);
