// Camera starter of the non-interactive demo scene; registered as "actors.demo_starter".
#pragma once

#include "actors/hunter/actor.h"

class demo_starter_t : public actor_t {
public:
    demo_starter_t();
};
