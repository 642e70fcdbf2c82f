// Handler of the trophy room screen; registered as "ui.handler.menu.trophy_room".
#pragma once

#include "ui/toolkit/toolkit.h"

class mtroomhdl_t : public basehdl_t {
public:
    mtroomhdl_t();
};
