// UI component: a text from the common templates; registered as "ui.comp.common.text".
#pragma once

#include "tolv/entity.h"

class ui_common_text_t : public entity_t {
public:
    ui_common_text_t();
};
