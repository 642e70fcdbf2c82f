// Handler of the mini game's score table, registered as "ui.handler.ingame.mini_score", window
// "mini_score" of group "game_dlg" with the layout "/ui/gminiscore.esc": the best five runs,
// the accuracy and the result line the level fills, and a button out of the world. The world
// stays frozen while it shows.
#pragma once

#include "ui/ingame/play_freeze.h"
#include "ui/toolkit/toolkit.h"

constexpr u32 gminiscore_leave_view = 30;   // out of the world

class gminiscorehdl_t : public basehdl_t {
public:
    play_freeze_t freeze;   // the world's freeze while the window shows

    gminiscorehdl_t();

    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;
    bool handle(ui_view_t* view, i32 action, ui_act_param_t* param) override;
};
