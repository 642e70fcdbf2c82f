// Equipment: an animal call; registered as "equip.call".
#pragma once

#include "tolv/entity.h"

class equip_call_t : public entity_t {
public:
    equip_call_t();
};
