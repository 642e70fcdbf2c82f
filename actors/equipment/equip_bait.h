// Equipment: a bait that draws animals; registered as "equip.bait".
#pragma once

#include "module/base/object_e.h"

class equip_bait_t : public object_e {
public:
    equip_bait_t();
};
