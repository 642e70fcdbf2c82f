// UI component: an input line from the input templates; registered as "ui.comp.common.inputline".
#pragma once

#include "ui/toolkit/ui_inputline.h"

class ui_common_inputline_t : public ui_inputline_t {
public:
    ui_common_inputline_t();
};
