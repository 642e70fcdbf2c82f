// UI component: the 3D hunter preview; registered as "ui.comp.hunter". Shows nothing yet.
#pragma once

#include "tolv/ui_view.h"

class ui_hunter_t : public ui_view_t {
public:
    ui_hunter_t();
};
