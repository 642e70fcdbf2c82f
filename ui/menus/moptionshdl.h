// Handler of the options menu, the frame around the graphics, sound and controls tabs; registered
// as "ui.handler.menu.options" (window "menu"/"options" from "/ui/moptions.esc"). OK applies every
// tab once all of them accept and stores "/config.cfg"; Back (or Escape in a tab) reverts them.
// Closing returns to the main menu, or to the HUD during a hunt, and restarts the menu scene when
// the 3D menu background was switched.
#pragma once

#include "ui/toolkit/toolkit.h"

struct c_item_t;

// View ids of "/ui/moptions.esc".
constexpr u32 moptions_ok_view = 1;         // OK: apply once every tab accepts
constexpr u32 moptions_back_view = 2;       // Back: revert and close
constexpr u32 moptions_defaults_view = 3;   // defaults for the current tab
constexpr u32 moptions_tab_view = 10;       // the first tab button; the tabs' buttons follow in order

// The tabs, in the order they are loaded, asked, applied and reverted.
constexpr i32 moptions_graphics_tab = 0;
constexpr i32 moptions_sound_tab = 1;
constexpr i32 moptions_controls_tab = 2;
constexpr i32 moptions_tab_count = 3;

class moptionshdl_t : public basehdl_t, public options_frame_t {
public:
    c_item_t* tabs[moptions_tab_count] = {};   // counted: the tab windows (group "menu_tab"),
                                               //   graphics, sound, controls; null when missing
    i32 current_tab = -1;                      // moptions_*_tab shown, -1 before the first showing
    u8 apply = 0;                              // every tab accepted OK: hiding applies, else reverts
    u8 apply_requested = 0;                    // OK was pressed; the next frame asks the tabs
    u8 ui_map_first = 0;                       // first character of g_ui_map's value at show

    moptionshdl_t();
    moptionshdl_t(const moptionshdl_t&) = delete;
    moptionshdl_t& operator=(const moptionshdl_t&) = delete;

    // The handler of a tab window (moptions_*_tab), or null when it is missing.
    optionstabhdl_t* tab(i32 index) const;

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;
    // Drops the references on the tab windows.
    void on_wdestroy() override;
    // Presses Back (view 2), exactly as a click on it.
    void press_back() override;

private:
    void release_tabs();
    void return_from_options();
};
