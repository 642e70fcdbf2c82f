// Editor of an animal's behaviour script; registered as "ui.handler.edit.animal_script".
#pragma once

#include "editor/eprophdl.h"

class eanimalscripthdl_t : public eprophdl_t {
public:
    eanimalscripthdl_t();
};
