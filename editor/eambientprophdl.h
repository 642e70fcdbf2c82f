// Property dialog of an ambient sound; registered as "ui.handler.edit.ambient_prop".
#pragma once

#include "editor/eprophdl.h"

class eambientprophdl_t : public eprophdl_t {
public:
    eambientprophdl_t();
};
