// Property dialog of a placed animal; registered as "ui.handler.edit.animal_prop".
#pragma once

#include "editor/eprophdl.h"

class eanimalprophdl_t : public eprophdl_t {
public:
    eanimalprophdl_t();
};
