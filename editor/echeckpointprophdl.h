// Property dialog of a checkpoint; registered as "ui.handler.edit.checkpoint_prop".
#pragma once

#include "editor/eprophdl.h"

class echeckpointprophdl_t : public eprophdl_t {
public:
    echeckpointprophdl_t();
};
