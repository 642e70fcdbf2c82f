// Equipment: a blind to hide in; registered as "equip.blind".
#pragma once

#include "tolv/entity.h"

class equip_blind_t : public entity_t {
public:
    equip_blind_t();
};
