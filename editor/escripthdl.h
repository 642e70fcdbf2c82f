// Editor of an animal's behaviour script; registered as "ui.handler.edit.animal_script".
#pragma once

#include "editor/eprophdl.h"

class escripthdl_t : public eprophdl_t {
public:
    escripthdl_t();
};
