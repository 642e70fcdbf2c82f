// Weapon: a rifle; registered as "equip.weapon.rifle".
#pragma once

#include "module/base/object_e.h"

class weapon_rifle_t : public object_e {
public:
    weapon_rifle_t();
};
