// Handler of the free hunt menu; registered as "ui.handler.menu.free_hunt".
#pragma once

#include "tolv/bmem_manager.h"
#include "ui/toolkit/toolkit.h"

class mfreehunthdl_t : public basehdl_t {
public:
    u32 choice[3] = {};    // the screen's three choices, cleared at construction
    bmem_manager_t pool;   // block pool of the screen's lists; owned

    mfreehunthdl_t();
};
