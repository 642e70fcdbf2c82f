// Camera starter of the trophy room scene; registered as "actors.trophy_starter".
#pragma once

#include "actors/hunter/actor.h"

class trophy_starter_t : public actor_t {
public:
    trophy_starter_t();
};
