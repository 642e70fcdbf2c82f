// Handler of the options menu; registered as "ui.handler.menu.options".
#pragma once

#include "ui/toolkit/toolkit.h"

class moptionshdl_t : public basehdl_t {
public:
    moptionshdl_t();
};
