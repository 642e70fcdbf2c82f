// Handler of the console window; registered as "ui.handler.system.console".
#pragma once

#include "ui/toolkit/toolkit.h"

class consolehdl_t : public basehdl_t {
public:
    consolehdl_t();
};
