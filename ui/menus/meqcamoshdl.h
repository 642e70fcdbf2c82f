// Handler of the camouflage equipment screen; registered as "ui.handler.menu.eq_camos".
#pragma once

#include "ui/toolkit/toolkit.h"

class meqcamoshdl_t : public basehdl_t {
public:
    meqcamoshdl_t();
};
