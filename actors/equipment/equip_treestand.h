// Equipment: a tree stand; registered as "equip.treestand".
#pragma once

#include "actors/equipment/equipment.h"

class equip_treestand_t : public equipment_t {
public:
    equip_treestand_t();
};
