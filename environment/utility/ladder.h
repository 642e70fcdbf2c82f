// A ladder the hunter can climb; registered as "utility.ladder".
#pragma once

#include "tolv/entity.h"

class ladder_t : public entity_t {
public:
    ladder_t();
};
