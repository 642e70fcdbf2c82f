// Handler of the credits screen; registered as "ui.handler.menu.credits".
#pragma once

#include "ui/toolkit/toolkit.h"

class mcreditshdl_t : public basehdl_t {
public:
    mcreditshdl_t();
};
