// Handler of the pause screen; registered as "ui.handler.ingame.pause".
#pragma once

#include "ui/toolkit/toolkit.h"

class gpausehdl_t : public basehdl_t {
public:
    gpausehdl_t();
};
