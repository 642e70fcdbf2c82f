// The horse the hunter can ride; registered as "actors.horse".
#pragma once

#include "actors/hunter/actor.h"

class horse_t : public actor_t {
public:
    horse_t();
};
