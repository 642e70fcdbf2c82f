// UI component: a button from the common templates; registered as "ui.comp.common.button".
#pragma once

#include "tolv/entity.h"

class ui_common_button_t : public entity_t {
public:
    ui_common_button_t();
};
