// Handler of the sound options dialog; registered as "ui.handler.options.sfx".
#pragma once

#include "ui/toolkit/toolkit.h"

class msoundhdl_t : public basehdl_t {
public:
    msoundhdl_t();
};
