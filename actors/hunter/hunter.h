// The hunter avatar the player moves, mounts vehicles with and hands input to the item in its
// hands; registered as "actors.hunter".
#pragma once

#include "actors/hunter/actor.h"

class hunter_t : public actor_t {
public:
    hunter_t();
};
