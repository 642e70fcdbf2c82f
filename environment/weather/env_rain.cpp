#include "environment/weather/env_rain.h"

env_rain_t::env_rain_t() = default;
