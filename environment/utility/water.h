// A water area; registered as "utility.water".
#pragma once

#include "tolv/entity.h"

class water_t : public entity_t {
public:
    water_t();
};
