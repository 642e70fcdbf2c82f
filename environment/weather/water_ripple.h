// Ripples on water; registered as "particles.water_ripple".
#pragma once

#include "tolv/entity.h"

class water_ripple_t : public entity_t {
public:
    water_ripple_t();
};
