// An animal shown in the trophy room; registered as "ai.trophy_animal".
#pragma once

#include "module/base/object_e.h"

class ai_trophy_animal_t : public object_e {
public:
    ai_trophy_animal_t();
};
