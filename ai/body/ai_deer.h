// A deer; registered as "ai.deer".
#pragma once

#include "module/base/object_e.h"

class ai_deer_t : public object_e {
public:
    ai_deer_t();
};
