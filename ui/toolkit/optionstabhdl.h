// The base of the options tabs (graphics, sound, controls): the four operations through which
// the options menu loads, confirms, applies and reverts a tab, the tab's hints shown in the
// menu's hint line, and Escape in a tab taken as the menu's Back.
#pragma once

#include "ui/toolkit/basehdl.h"

// load_options modes.
constexpr i32 options_load_unset = 0;      // fill only the values not yet known (-1)
constexpr i32 options_load_current = 1;    // every value from the variables; saves the revert values
constexpr i32 options_load_defaults = 2;   // every value from the variables' stored defaults

// confirm_options answers.
constexpr i32 options_confirm_declined = -1;   // the player refused: the menu reloads every tab
constexpr i32 options_confirm_wait = 0;        // not yet (a pop-up is open): ask again next frame
constexpr i32 options_confirm_ready = 1;       // the tab may apply

// The options menu's window, which the tabs report to.
constexpr const char* options_menu_group = "menu";
constexpr const char* options_menu_name = "options";

class optionstabhdl_t : public basehdl_t {
public:
    optionstabhdl_t();

    // After the base's sounds and hints: a key-up of Escape on the tab's own window is the
    // menu's Back (true, whether or not the menu was found).
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // The tab's hints go to the options menu's hint line; nothing when the menu is missing.
    void show_hint(const char* text) override;

    // Puts back what the tab changed on the fly (previews such as gamma or music volume) from
    // the values saved at the last load with options_load_current.
    virtual void revert_options() = 0;
    // Writes the tab's values into their console variables and makes them take effect.
    virtual void apply_options() = 0;
    // Fills the tab's values and views from the console variables (options_load_* mode).
    virtual void load_options(i32 mode) = 0;
    // Whether the tab may apply now: an options_confirm_* answer.
    virtual i32 confirm_options() = 0;
};
