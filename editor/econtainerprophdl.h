// Property dialog of a container; registered as "ui.handler.edit.container_prop".
#pragma once

#include "editor/eprophdl.h"

class econtainerprophdl_t : public eprophdl_t {
public:
    econtainerprophdl_t();
};
