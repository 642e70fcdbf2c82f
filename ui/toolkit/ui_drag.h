// UI component: an item being dragged; registered as "ui.comp.drag".
#pragma once

#include "tolv/entity.h"

class ui_drag_t : public entity_t {
public:
    ui_drag_t();
};
