// Equipment: a blind to hide in; registered as "equip.blind".
#pragma once

#include "actors/equipment/equipment.h"

class equip_blind_t : public equipment_t {
public:
    equip_blind_t();
};
