// Handler of the in-game HUD: timed messages, crosshair and score displays; registered as
// "ui.handler.ingame.hud".
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 ghud_crosshair_view = 610;   // the crosshair: a common text whose value is a colour

class ghudhdl_t : public basehdl_t {
public:
    ghudhdl_t();
    // Hides the crosshair at once (the player switched it off).
    void hide_crosshair();
};

// The hook of the crosshair switch: hides the crosshair of the HUD window item; false when the
// window holds no HUD handler.
bool ghudhdl_hide_crosshair_of(c_item_t* hud_window);
