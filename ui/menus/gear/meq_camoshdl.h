// Handler of the camouflage equipment screen; registered as "ui.handler.menu.eq_camos".
#pragma once

#include "ui/toolkit/toolkit.h"

class meq_camoshdl_t : public basehdl_t {
public:
    meq_camoshdl_t();

    // Set by the screen that opens this one (1 free hunt, 2 challenges, 3 missions, 4 tournaments,
    // 7 the in-game HUD, 8 mini games); the back button returns to that screen.
    static int return_code;
};
