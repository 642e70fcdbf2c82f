// Handler of the in-game HUD: timed messages, crosshair and score displays; registered as
// "ui.handler.ingame.hud".
#pragma once

#include "ui/toolkit/toolkit.h"

class ghudhdl_t : public basehdl_t {
public:
    ghudhdl_t();
};
