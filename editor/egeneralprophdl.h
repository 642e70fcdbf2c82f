// Dialog of the mission's general properties; registered as "ui.handler.edit.general_prop".
#pragma once

#include "editor/eprophdl.h"

class egeneralprophdl_t : public eprophdl_t {
public:
    egeneralprophdl_t();
};
