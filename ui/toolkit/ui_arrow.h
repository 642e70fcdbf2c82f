// UI component: a material rotated by a value; registered as "ui.comp.arrow". Draws nothing yet.
#pragma once

#include "tolv/ui_view.h"

class ui_arrow_t : public ui_view_t {
public:
    ui_arrow_t();
};
