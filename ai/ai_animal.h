// An animal with its behaviour, perception and body; registered as "ai.animal".
#pragma once

#include "tolv/entity.h"

class ai_animal_t : public entity_t {
public:
    ai_animal_t();
};
