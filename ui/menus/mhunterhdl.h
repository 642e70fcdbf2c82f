// Handler of the hunter profiles menu; registered as "ui.handler.menu.hunter".
#pragma once

#include "ui/toolkit/toolkit.h"

class mhunterhdl_t : public basehdl_t {
public:
    mhunterhdl_t();
};
