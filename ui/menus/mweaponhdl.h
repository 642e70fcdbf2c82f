// Handler of the weapon screen; registered as "ui.handler.menu.weapon".
#pragma once

#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

class mweaponhdl_t : public basehdl_t {
public:
    def_pool_t defs;   // definitions the screen shows; owned

    mweaponhdl_t();
};
