// Handler of the mini games menu; registered as "ui.handler.menu.minigames".
#pragma once

#include "ui/toolkit/toolkit.h"

class mminigameshdl_t : public basehdl_t {
public:
    mminigameshdl_t();
};
