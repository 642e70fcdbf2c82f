// Falling snow; registered as "env.snow".
#pragma once

#include "tolv/entity.h"

class env_snow_t : public entity_t {
public:
    env_snow_t();
};
