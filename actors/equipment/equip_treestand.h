// Equipment: a tree stand; registered as "equip.treestand".
#pragma once

#include "module/base/object_e.h"

class equip_treestand_t : public object_e {
public:
    equip_treestand_t();
};
