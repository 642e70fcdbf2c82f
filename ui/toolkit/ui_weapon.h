// UI component: the 3D weapon preview; registered as "ui.comp.weapon". Shows nothing yet.
#pragma once

#include "tolv/ui_view.h"

class ui_weapon_t : public ui_view_t {
public:
    ui_weapon_t();
};
