// Weapon: a bow; registered as "equip.weapon.bow".
#pragma once

#include "tolv/entity.h"

class weapon_bow_t : public entity_t {
public:
    weapon_bow_t();
};
