// Handler of the input box window; registered as "ui.handler.generic.inputbox".
#pragma once

#include "ui/toolkit/toolkit.h"

class inpboxhdl_t : public basehdl_t {
public:
    inpboxhdl_t();
};
