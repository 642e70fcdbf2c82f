// Handler of the info screen; registered as "ui.handler.menu.info".
#pragma once

#include "ui/toolkit/toolkit.h"

class minfohdl_t : public basehdl_t {
public:
    minfohdl_t();
};
