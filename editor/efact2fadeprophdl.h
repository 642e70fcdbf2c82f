// Property dialog of a fade factor; registered as "ui.handler.edit.fact2fade_prop".
#pragma once

#include "editor/eprophdl.h"

class efact2fadeprophdl_t : public eprophdl_t {
public:
    efact2fadeprophdl_t();
};
