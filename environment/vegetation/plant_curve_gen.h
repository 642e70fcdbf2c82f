// Places vegetation along curves; registered as "plants.curve_gen".
#pragma once

#include "tolv/entity.h"

class plant_curve_gen_t : public entity_t {
public:
    plant_curve_gen_t();
};
