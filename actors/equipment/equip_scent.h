// Equipment: a scent; registered as "equip.scent".
#pragma once

#include "actors/equipment/equip_call.h"

class equip_scent_t : public equip_call_t {
public:
    equip_scent_t();
};
