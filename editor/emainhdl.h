// Handler of the mission editor's main window; registered as "ui.handler.edit.main".
#pragma once

#include "ui/toolkit/toolkit.h"

class emainhdl_t : public basehdl_t {
public:
    emainhdl_t();
};
