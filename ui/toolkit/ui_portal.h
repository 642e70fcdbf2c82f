// UI component: a view into a scene; registered as "ui.comp.portal".
#pragma once

#include "tolv/entity.h"

class ui_portal_t : public entity_t {
public:
    ui_portal_t();
};
