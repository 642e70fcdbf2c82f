// The quad bike the hunter can ride; registered as "actors.atv".
#pragma once

#include "actors/hunter/actor.h"

class atv_t : public actor_t {
public:
    atv_t();
};
