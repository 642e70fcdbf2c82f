// UI component: a dropdown from the common templates; registered as "ui.comp.common.dropdown".
#pragma once

#include "tolv/entity.h"

class ui_common_dropdown_t : public entity_t {
public:
    ui_common_dropdown_t();
};
