// The level's static model server; registered as "psm.server".
#pragma once

#include "tolv/entity.h"

class psm_server_t : public entity_t {
public:
    psm_server_t();
};
