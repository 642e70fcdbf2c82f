// Equipment: a bait that draws animals; registered as "equip.bait".
#pragma once

#include "actors/equipment/equipment.h"

class equip_bait_t : public equipment_t {
public:
    equip_bait_t();
};
