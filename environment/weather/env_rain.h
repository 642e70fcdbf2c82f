// Falling rain; registered as "env.rain".
#pragma once

#include "tolv/entity.h"

class env_rain_t : public entity_t {
public:
    env_rain_t();
};
