// Handler of the mini-game score screen; registered as "ui.handler.ingame.mini_score".
#pragma once

#include "ui/toolkit/toolkit.h"

class gminiscorehdl_t : public basehdl_t {
public:
    gminiscorehdl_t();
};
