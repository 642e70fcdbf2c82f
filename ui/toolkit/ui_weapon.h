// UI component: a weapon preview; registered as "ui.comp.weapon".
#pragma once

#include "tolv/entity.h"

class ui_weapon_t : public entity_t {
public:
    ui_weapon_t();
};
