// Equipment: a scent; registered as "equip.scent".
#pragma once

#include "module/base/object_e.h"

class equip_scent_t : public object_e {
public:
    equip_scent_t();
};
