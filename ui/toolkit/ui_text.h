// UI component: a block of mark-up text; registered as "ui.comp.text".
#pragma once

#include "tolv/entity.h"

class ui_text_t : public entity_t {
public:
    ui_text_t();
};
