// Property dialog of a trail; registered as "ui.handler.edit.trail_prop".
#pragma once

#include "editor/eprophdl.h"

class etrailprophdl_t : public eprophdl_t {
public:
    etrailprophdl_t();
};
