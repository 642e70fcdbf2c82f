// UI component: a tooltip; registered as "ui.comp.tooltip".
#pragma once

#include "tolv/entity.h"

class ui_tooltip_t : public entity_t {
public:
    ui_tooltip_t();
};
