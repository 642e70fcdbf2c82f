// Equipment: a blind to hide in; registered as "equip.blind".
#pragma once

#include "module/base/object_e.h"

class equip_blind_t : public object_e {
public:
    equip_blind_t();
};
