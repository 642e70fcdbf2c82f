// Handler of the map database screen; registered as "ui.handler.menu.mapdb".
#pragma once

#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

class mmapdbhdl_t : public basehdl_t {
public:
    def_pool_t defs;   // definitions the screen shows; owned

    mmapdbhdl_t();
};
