// Weapon: a bow; registered as "equip.weapon.bow".
#pragma once

#include "module/base/object_e.h"

class weapon_bow_t : public object_e {
public:
    weapon_bow_t();
};
