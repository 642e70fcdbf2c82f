// Property dialog of a mission goal; registered as "ui.handler.edit.goal_prop".
#pragma once

#include "editor/eprophdl.h"

class egoalprophdl_t : public eprophdl_t {
public:
    egoalprophdl_t();
};
