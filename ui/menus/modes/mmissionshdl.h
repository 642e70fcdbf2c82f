// Handler of the missions menu; registered as "ui.handler.menu.missions".
#pragma once

#include "ui/toolkit/toolkit.h"

class mmissionshdl_t : public basehdl_t {
public:
    mmissionshdl_t();
};
