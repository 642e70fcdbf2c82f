// Handler of the HUD shown in the demo scene; registered as "ui.handler.ingame.demo_hud".
#pragma once

#include "ui/toolkit/toolkit.h"

class gdemohudhdl_t : public basehdl_t {
public:
    gdemohudhdl_t();
};
