#include "environment/utility/water.h"

water_t::water_t() = default;
