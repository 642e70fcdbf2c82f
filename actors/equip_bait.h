// Equipment: a bait that draws animals; registered as "equip.bait".
#pragma once

#include "tolv/entity.h"

class equip_bait_t : public entity_t {
public:
    equip_bait_t();
};
