// Handler of the controls tab of the options menu; registered as "ui.handler.options.controls".
// The player sets the mouse sensitivity, inversion and filtering, and gives each game action of
// the fixed control table up to two triggers, captured in the input-capture pop-up; a trigger
// another row holds is taken from it after a Yes/No question. The table is read from the host's
// bindings when the options open and written back only when they are accepted.
#pragma once

#include "ui/toolkit/toolkit.h"

struct c_item_t;

// Action codes of a row besides impulse numbers (0 or more).
constexpr i32 ctrl_action_command = -1;            // binds its command
constexpr i32 ctrl_action_privileged_command = -2; // binds its command, privileged
constexpr i32 ctrl_action_fixed = -3;              // shows a reserved key; cannot be changed here

constexpr u32 ctrl_row_count = 39;
constexpr u32 ctrl_category_count = 4;

// One row of the control table: an action and its two triggers (trigger codes, -1 none).
struct ctrl_binding_t {
    i32 category;            // 0 movement, 1 hunt, 2 third-person camera, 3 other
    const char* label;       // localisation key of the action's name; static text
    i32 action;              // impulse number, or ctrl_action_*
    const char* command;     // command rows: the console command; static text, else ""
    i32 default_trigger1;
    i32 default_trigger2;
    i32 trigger1;            // the current assignment
    i32 trigger2;
    i32 loaded_trigger1;     // command rows: what the command had when the tab loaded
    i32 loaded_trigger2;
};

// The control table: module-wide, edited in place by the tab.
struct ctrl_set_t {
    const char* name;                                     // "default"
    u32 row_count;                                        // ctrl_row_count
    u32 category_count;                                   // ctrl_category_count
    const char* category_labels[ctrl_category_count + 1]; // localisation keys, then ""
    const char* category_hints[ctrl_category_count + 1];  // localisation keys, then ""
    ctrl_binding_t rows[ctrl_row_count];
};

// The control table.
ctrl_set_t* mcontrols_set();

// View ids of "/ui/mcontrols.esc".
constexpr u32 mcontrols_sensitivity_view = 2;   // slider, 5 to 50
constexpr u32 mcontrols_invert_view = 3;        // no/yes button
constexpr u32 mcontrols_filter_view = 6;        // no/yes button
constexpr u32 mcontrols_labels_view = 50;       // list: the actions of the shown category
constexpr u32 mcontrols_triggers_view = 51;     // list: their triggers; selecting one captures
constexpr u32 mcontrols_categories_view = 52;   // list: the four categories
constexpr u32 mcontrols_joystick_view = 1300;   // the joystick panel, kept hidden

constexpr i32 mcontrols_sensitivity_min = 5;
constexpr i32 mcontrols_sensitivity_max = 50;

// refresh_views parts.
constexpr i32 mcontrols_refresh_triggers = 0x1;
constexpr i32 mcontrols_refresh_mouse = 0x4;
constexpr i32 mcontrols_refresh_all = -1;

class mcontrolshdl_t : public optionstabhdl_t {
public:
    i32 category = 0;                  // the category the lists show
    i32 set_count = 0;                 // control sets offered (1 once chosen)
    i32 current_set = -1;              // the chosen set, -1 none yet
    char set_name[64];                 // the chosen set's name
    i32 sensitivity_min = mcontrols_sensitivity_min;
    i32 sensitivity_max = mcontrols_sensitivity_max;
    i32 sensitivity = -1;              // slider value, -1 unset
    i32 invert = -1;                   // 0 no, 1 yes, -1 unset
    i32 filter = -1;                   // 0 no, 1 yes, -1 unset
    c_item_t* capture_window = nullptr;   // counted: the capture pop-up while it is open
    i32 rebinding = -1;                // row being rebound, -1 none
    i32 captured = -1;                 // trigger waiting to be accepted, -1 none
    u8 conflict = 0;                   // the captured trigger is another row's: a question is open

    // The joystick panel: kept, never shown, never written.
    i32 joy_choice = -1;               // the chosen joystick
    i32 joy_count = -1;                // joysticks offered
    i32 joy_steer_axis = -1;
    i32 joy_accelerate_axis = -1;
    i32 joy_brake_axis = -1;
    i32 joy_direction1 = -2;           // axis directions; -2 none captured
    i32 joy_direction2 = -2;
    i32 joy_dead_zones[3] = {-1, -1, -1};   // steer, accelerate, brake sliders
    i32 joy_toggles[2] = {-1, -1};          // yes/no choices
    i32 joy_sliders[2] = {-1, -1};          // further sliders
    // The joystick as the last full load found it, which a revert puts back.
    i32 loaded_joystick = 0;           // i_joystick1
    i32 loaded_steer_axis = 0;
    i32 loaded_accelerate_axis = 0;
    i32 loaded_brake_axis = 0;
    i32 loaded_steer_zone = 0;         // dead zones in percent
    i32 loaded_accelerate_zone = 0;
    i32 loaded_brake_zone = 0;

    mcontrolshdl_t();
    mcontrolshdl_t(const mcontrolshdl_t&) = delete;
    mcontrolshdl_t& operator=(const mcontrolshdl_t&) = delete;

    // Runs the capture and its conflict question to their end.
    void handler() override;
    // Always false.
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    // Lets the capture pop-up go.
    void on_wdestroy() override;

    void revert_options() override;
    void apply_options() override;
    void load_options(i32 mode) override;
    // Always ready.
    i32 confirm_options() override;

    // Shows the rows of a category in lists 50 and 51.
    void select_category(i32 index);
    // Refreshes the views (mcontrols_refresh_* parts).
    void refresh_views(i32 parts);

private:
    void fill_categories();
    void start_capture(i32 row);
    void finish_capture(bool accept);
    void close_capture_window();
    void load_joystick();
    // The text list 51 shows for a row: "@@g_oc_notrigger@@", one name, or both.
    void trigger_text(const ctrl_binding_t& row, char* out, size_t size) const;
};
