// Equipment: a rifle scope; registered as "equip.scope".
#pragma once

#include "tolv/entity.h"

class equip_scope_t : public entity_t {
public:
    equip_scope_t();
};
