// Handler of the scope view; registered as "ui.handler.ingame.scope".
#pragma once

#include "ui/toolkit/toolkit.h"

class gscopehdl_t : public basehdl_t {
public:
    gscopehdl_t();
};
