// A point that seeds grass; registered as "utility.grass_point".
#pragma once

#include "tolv/entity.h"

class grass_point_t : public entity_t {
public:
    grass_point_t();
};
