// Property dialog of a script point; registered as "ui.handler.edit.scriptpoint_prop".
#pragma once

#include "editor/eprophdl.h"

class escriptpointprophdl_t : public eprophdl_t {
public:
    escriptpointprophdl_t();
};
