// Dialog of the mission's gear; registered as "ui.handler.edit.gear_prop".
#pragma once

#include "editor/eprophdl.h"
#include "tolv/def_pool.h"

class egearprophdl_t : public eprophdl_t {
public:
    def_pool_t defs;   // definitions the dialog offers; owned

    egearprophdl_t();
};
