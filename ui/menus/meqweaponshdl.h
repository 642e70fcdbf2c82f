// Handler of the weapons equipment screen; registered as "ui.handler.menu.eq_weapons".
#pragma once

#include "tolv/dstring.h"
#include "ui/toolkit/toolkit.h"

class meqweaponshdl_t : public basehdl_t {
public:
    dstring_t texts[2];   // two texts the screen composes; owned

    meqweaponshdl_t();
};
