// The toolkit's button: one of five mark-up texts by state (normal, hovered, checked and
// hovered, checked, inactive), push, check, radio and menu behaviour, and action 2 on a press.
// Lists and drop-downs spawn it as "ui.comp.button".
#pragma once

#include "tolv/pml.h"
#include "tolv/ui_view.h"

constexpr u32 ui_pml_size = 1024;   // mark-up of one state, terminator included

// Button types.
constexpr i32 ui_button_normal = 0;
constexpr i32 ui_button_check = 1;
constexpr i32 ui_button_radio = 2;
constexpr i32 ui_button_menu = 3;

// States, also the order of the buffers: n, s, s2, p, d.
constexpr i32 ui_state_normal = 0;
constexpr i32 ui_state_hovered = 1;
constexpr i32 ui_state_checked_hovered = 2;
constexpr i32 ui_state_checked = 3;
constexpr i32 ui_state_inactive = 4;

constexpr u32 ui_mark_button_pml = 0x4;   // one of the five texts changed

// The first record of the class's exposed values, for derived classes' chains.
const evalue_def_t* ui_button_values();

class ui_button_t : public ui_view_t {
public:
    bool checked = false;        // checked; for a push button, held down
    bool built[5] = {};          // each state's buffer rendered for the current text and bounds
    pml_buffer_t buffers[5];     // n, s, s2, p, d
    i32 shown_state = -1;        // -1 nothing shown, -2 render again
    bool pressed = false;        // the activation went down on the button and is not released
    char n_pml[ui_pml_size];
    char s_pml[ui_pml_size];
    char s2_pml[ui_pml_size];
    char d_pml[ui_pml_size];
    char p_pml[ui_pml_size];
    i32 button_type = ui_button_normal;

    ui_button_t();
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "button"; }

    // The state the button shows now.
    i32 state() const;
    // Sets the checked state without an action; a radio button checked unchecks the radio
    // buttons among its siblings. Returns the previous state.
    bool set_checked(bool on);
    // A click: check toggles, radio checks, others release; then action 2 with the new state.
    void press();

    void handler() override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    bool handle_event(ui_event_t* event) override;
    void changed(u32 bits) override;
    void notify(i32 code) override;
    void offset(f32 dx, f32 dy, u32 flags) override;
    bool deposits() const override { return true; }
    void draw_view(ui_draw_list_t* list) override;
};

// Spawns a toolkit button ("ui.comp.button") in a new item with one reference for the caller.
[[nodiscard]] c_item_t* ui_button_spawn();
