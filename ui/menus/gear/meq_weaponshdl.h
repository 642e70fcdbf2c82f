// Handler of the weapons equipment screen; registered as "ui.handler.menu.eq_weapons".
#pragma once

#include "tolv/dstring.h"
#include "ui/toolkit/toolkit.h"

class meq_weaponshdl_t : public basehdl_t {
public:
    dstring_t texts[2];   // two texts the screen composes; owned

    meq_weaponshdl_t();

    // Set by the screen that opens this one (1 free hunt, 2 challenges, 3 missions, 4 tournaments,
    // 7 the in-game HUD, 8 mini games); the back button returns to that screen.
    static int return_code;
};
