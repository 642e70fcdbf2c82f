// Handler of the controls options dialog; registered as "ui.handler.options.controls".
#pragma once

#include "ui/toolkit/toolkit.h"

class mcontrolshdl_t : public basehdl_t {
public:
    mcontrolshdl_t();
};
