// Handler of the challenges menu; registered as "ui.handler.menu.challenges".
#pragma once

#include "ui/toolkit/toolkit.h"

class mchallengeshdl_t : public basehdl_t {
public:
    mchallengeshdl_t();
};
