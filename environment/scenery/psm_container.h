// A container of static models; registered as "psm.container".
#pragma once

#include "tolv/entity.h"

class psm_container_t : public entity_t {
public:
    psm_container_t();
};
