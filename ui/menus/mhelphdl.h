// Handler of the help screen; registered as "ui.handler.menu.help".
#pragma once

#include "ui/toolkit/toolkit.h"

class mhelphdl_t : public basehdl_t {
public:
    mhelphdl_t();
};
