// The AI environment: population, spawning and attractants; registered as "ai.environment".
#pragma once

#include "tolv/entity.h"

class ai_environment_t : public entity_t {
public:
    ai_environment_t();
};
