// Handler of the options confirmation dialog; registered as "ui.handler.options.confirm".
#pragma once

#include "ui/toolkit/toolkit.h"

class mconfirmhdl_t : public basehdl_t {
public:
    mconfirmhdl_t();
};
