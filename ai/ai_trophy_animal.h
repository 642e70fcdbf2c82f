// An animal shown in the trophy room; registered as "ai.trophy_animal".
#pragma once

#include "tolv/entity.h"

class ai_trophy_animal_t : public entity_t {
public:
    ai_trophy_animal_t();
};
