// Handler of the bug report window; registered as "ui.handler.system.bugreport".
#pragma once

#include "ui/toolkit/toolkit.h"

class bugreporthdl_t : public basehdl_t {
public:
    bugreporthdl_t();
};
