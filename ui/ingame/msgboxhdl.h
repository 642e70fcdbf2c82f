// Handler of the message box window; registered as "ui.handler.generic.messagebox".
#pragma once

#include "ui/toolkit/toolkit.h"

class msgboxhdl_t : public basehdl_t {
public:
    msgboxhdl_t();
};
