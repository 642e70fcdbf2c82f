// Handler of the pause dialog, registered as "ui.handler.ingame.pause", window "pause" of group
// "game_dlg" with the layout "/ui/gpause.esc": the world stays frozen while it shows, and the
// pause key that opened it closes it.
#pragma once

#include "ui/ingame/play_freeze.h"
#include "ui/toolkit/toolkit.h"

constexpr u16 gpause_key = 0x45;   // the pause key (DirectInput code)

class gpausehdl_t : public basehdl_t {
public:
    play_freeze_t freeze;   // the world's freeze while the window shows; the pointer stays as it is

    gpausehdl_t();

    void on_wshow() override;
    void on_whide() override;
    // The pause key's release hides the window.
    bool handle(ui_view_t* view, i32 action, ui_act_param_t* param) override;
};
