#include "environment/utility/grass_point.h"

grass_point_t::grass_point_t() = default;
