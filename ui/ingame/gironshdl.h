// Handler of the iron-sight view; registered as "ui.handler.ingame.irons".
#pragma once

#include "ui/toolkit/toolkit.h"

class gironshdl_t : public basehdl_t {
public:
    gironshdl_t();
};
