#include "environment/vegetation/plant_curve_gen.h"

plant_curve_gen_t::plant_curve_gen_t() = default;
