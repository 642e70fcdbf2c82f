// Handler of the main menu; registered as "ui.handler.menu.main".
#pragma once

#include "ui/toolkit/toolkit.h"

class mmainhdl_t : public basehdl_t {
public:
    mmainhdl_t();
};
