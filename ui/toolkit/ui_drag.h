// UI component: an invisible catcher of drags; registered as "ui.comp.drag". Reports nothing yet.
#pragma once

#include "tolv/ui_view.h"

class ui_drag_t : public ui_view_t {
public:
    ui_drag_t();
};
