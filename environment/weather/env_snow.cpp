#include "environment/weather/env_snow.h"

env_snow_t::env_snow_t() = default;
