// The level's grass; registered as "env.grass".
#pragma once

#include "tolv/entity.h"

class env_grass_t : public entity_t {
public:
    env_grass_t();
};
