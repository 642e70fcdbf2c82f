#include "environment/weather/water_ripple.h"

water_ripple_t::water_ripple_t() = default;
