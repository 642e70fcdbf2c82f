// A deer; registered as "ai.deer".
#pragma once

#include "tolv/entity.h"

class ai_deer_t : public entity_t {
public:
    ai_deer_t();
};
