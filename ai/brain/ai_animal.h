// An animal with its behaviour, perception and body; registered as "ai.animal".
#pragma once

#include "module/base/object_e.h"

class ai_animal_t : public object_e {
public:
    ai_animal_t();
};
