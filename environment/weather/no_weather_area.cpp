#include "environment/weather/no_weather_area.h"

no_weather_area_t::no_weather_area_t() = default;
