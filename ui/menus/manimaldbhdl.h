// Handler of the animal database screen; registered as "ui.handler.menu.animaldb".
#pragma once

#include "ui/toolkit/toolkit.h"

class manimaldbhdl_t : public basehdl_t {
public:
    manimaldbhdl_t();
};
