// The level's vegetation server; registered as "plants.server".
#pragma once

#include "tolv/entity.h"

class plant_server_t : public entity_t {
public:
    plant_server_t();
};
