// UI component: a hunter preview; registered as "ui.comp.hunter".
#pragma once

#include "tolv/entity.h"

class ui_hunter_t : public entity_t {
public:
    ui_hunter_t();
};
