// Equipment: a scent; registered as "equip.scent".
#pragma once

#include "tolv/entity.h"

class equip_scent_t : public entity_t {
public:
    equip_scent_t();
};
