// Handler of the reduced head-up display of worlds that are shown rather than hunted; registered
// as "ui.handler.ingame.demo_hud" ("/ui/gdemohud.esc", opened by the demo scene's camera starter).
// It has only the HUD's menu: options, quit and back, without items, scores or weapons.
#pragma once

#include "ui/ingame/ggrouphdl.h"
#include "ui/ingame/play_freeze.h"

// View ids of "/ui/gdemohud.esc".
constexpr u32 gdemohud_menu_view = 11;        // the menu panel, shown exactly while the menu is open
constexpr u32 gdemohud_options_button = 100;  // the options window takes the demo HUD's place
constexpr u32 gdemohud_quit_button = 110;     // closes the menu, then quits the program
constexpr u32 gdemohud_back_button = 120;     // toggles the menu

class gdemohudhdl_t : public ggrouphdl_t {
public:
    bool menu_open = false;        // the menu is open
    bool in_subwindow = false;     // the options window replaced the demo HUD window
    play_freeze_t menu_freeze;     // the world's freeze while the menu is open (kept behind the
                                   //   options window)

    gdemohudhdl_t();

    // Opens or closes the menu: the world frozen and the UI's sounds current while it is open,
    // the pointer shown and the play impulses off; behind the options window only the panel
    // changes. Nothing when unchanged.
    void set_menu(bool open);

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;

private:
    void show_menu_view(bool on) const;
    void open_options();
};
