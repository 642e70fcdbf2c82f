// Equipment: a rifle scope; registered as "equip.scope".
#pragma once

#include "module/base/object_e.h"

class equip_scope_t : public object_e {
public:
    equip_scope_t();
};
