// A deer; registered as "ai.deer". It is an animal with a brain in everything it does.
#pragma once

#include "ai/brain/ai_animal.h"

class ai_deer_t : public ai_animal_t {
public:
    ai_deer_t();

    const char* get_default_name() const override { return "ai_deer"; }
};
