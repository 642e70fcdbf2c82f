// Handler of the graphics options dialog; registered as "ui.handler.options.gfx".
#pragma once

#include "ui/toolkit/toolkit.h"

class mgraphicshdl_t : public basehdl_t {
public:
    mgraphicshdl_t();
};
