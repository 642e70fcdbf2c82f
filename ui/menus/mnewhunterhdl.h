// Handler of the new hunter screen; registered as "ui.handler.menu.new_hunter".
#pragma once

#include "ui/toolkit/toolkit.h"

class mnewhunterhdl_t : public basehdl_t {
public:
    mnewhunterhdl_t();
};
