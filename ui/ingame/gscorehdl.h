// Handler of the in-game score screen, registered as "ui.handler.ingame.score", window "score"
// of group "game_dlg" with the layout "/ui/gscore.esc", "/ui/gfreescore.esc" (free hunt) or
// "/ui/gtourscore.esc" (tournament): the level's final score and the mission's summary, a
// button back to the hunt and one on to the trophy room or out of the world. The world stays
// frozen while it shows.
#pragma once

#include "ui/ingame/play_freeze.h"
#include "ui/toolkit/toolkit.h"

// View ids of the score layouts.
constexpr u32 gscore_list_view = 10;       // the score list, cleared on show
constexpr u32 gscore_continue_view = 30;   // on to the trophy room, or out of the world
constexpr u32 gscore_back_view = 40;       // back to the hunt
constexpr u32 gscore_hidden_views[] = {100, 200, 300};       // hidden on show
constexpr u32 gscore_inactive_views[] = {110, 210, 310};     // deactivated on show

class gscorehdl_t : public basehdl_t {
public:
    play_freeze_t freeze;   // the world's freeze while the window shows

    gscorehdl_t();

    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;
    // Escape and F5 press button 40; 30 goes to the trophy room when this hunt added a trophy,
    // else out of the world; 40 closes the window through the HUD.
    bool handle(ui_view_t* view, i32 action, ui_act_param_t* param) override;

    // Activates or deactivates button 40: whether the player may go back to the hunt.
    void set_back_enabled(bool enabled);

private:
    ui_view_t* view(u32 view_id) const;
};

// The score handler of a window item, or null.
gscorehdl_t* gscorehdl_of(c_item_t* window_item);
