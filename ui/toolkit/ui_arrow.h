// UI component: an arrow; registered as "ui.comp.arrow".
#pragma once

#include "tolv/entity.h"

class ui_arrow_t : public entity_t {
public:
    ui_arrow_t();
};
