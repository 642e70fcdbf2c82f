// UI component: an input line from the common templates; registered as
// "ui.comp.common.inputline".
#pragma once

#include "tolv/entity.h"

class ui_common_inputline_t : public entity_t {
public:
    ui_common_inputline_t();
};
