// UI component: a drop-down whose button takes the button templates; registered as "ui.comp.common.dropdown".
#pragma once

#include "ui/toolkit/ui_dropdown.h"

class ui_common_dropdown_t : public ui_dropdown_t {
public:
    ui_common_dropdown_t();
};
