// Property dialog of the player start; registered as "ui.handler.edit.playerstart_prop".
#pragma once

#include "editor/eprophdl.h"

class eplayerstartprophdl_t : public eprophdl_t {
public:
    eplayerstartprophdl_t();
};
