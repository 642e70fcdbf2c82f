// Equipment: a tree stand; registered as "equip.treestand".
#pragma once

#include "tolv/entity.h"

class equip_treestand_t : public entity_t {
public:
    equip_treestand_t();
};
