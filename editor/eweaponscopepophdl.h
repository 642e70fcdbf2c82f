// Pop-up choosing a weapon's scope; registered as "ui.handler.edit.weaponscope_pop".
#pragma once

#include "editor/eprophdl.h"

class eweaponscopepophdl_t : public eprophdl_t {
public:
    eweaponscopepophdl_t();
};
