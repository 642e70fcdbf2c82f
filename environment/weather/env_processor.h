// The environment: sun, sky, fog, wind, temperature, weather and time of day; registered as
// "env.processor".
#pragma once

#include "tolv/entity.h"

class env_processor_t : public entity_t {
public:
    env_processor_t();
};
