// A static model placed in the level; registered as "psm.static".
#pragma once

#include "tolv/entity.h"

class psm_static_t : public entity_t {
public:
    psm_static_t();
};
