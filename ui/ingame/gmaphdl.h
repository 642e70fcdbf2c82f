// Handler of the in-game map screen; registered as "ui.handler.ingame.map".
#pragma once

#include "ui/toolkit/toolkit.h"

class gmaphdl_t : public basehdl_t {
public:
    u8 map_state[16] = {};   // the screen's own state, cleared at construction

    gmaphdl_t();
};
