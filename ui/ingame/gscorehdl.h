// Handler of the in-game score screen; registered as "ui.handler.ingame.score".
#pragma once

#include "ui/toolkit/toolkit.h"

class gscorehdl_t : public basehdl_t {
public:
    gscorehdl_t();
};
