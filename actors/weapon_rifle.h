// Weapon: a rifle; registered as "equip.weapon.rifle".
#pragma once

#include "tolv/entity.h"

class weapon_rifle_t : public entity_t {
public:
    weapon_rifle_t();
};
