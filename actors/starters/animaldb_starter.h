// Camera starter of the animal database scene; registered as "actors.animaldb_starter".
#pragma once

#include "actors/hunter/actor.h"

class animaldb_starter_t : public actor_t {
public:
    animaldb_starter_t();
};
