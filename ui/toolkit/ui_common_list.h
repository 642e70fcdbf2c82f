// UI component: a list whose item buttons take the button templates; registered as "ui.comp.common.list".
#pragma once

#include "ui/toolkit/ui_list.h"

class ui_common_list_t : public ui_list_t {
public:
    ui_common_list_t();
};
