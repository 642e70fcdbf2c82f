// Equipment: an animal call; registered as "equip.call".
#pragma once

#include "module/base/object_e.h"

class equip_call_t : public object_e {
public:
    equip_call_t();
};
