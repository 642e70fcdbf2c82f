// An area where no rain or snow falls; registered as "env.no_weather_area".
#pragma once

#include "tolv/entity.h"

class no_weather_area_t : public entity_t {
public:
    no_weather_area_t();
};
