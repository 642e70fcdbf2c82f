// Face of the environment and world content: the environment processor, weather, grass,
// vegetation, static models, water and ambient classes other subsystems may create and talk to.
// Everything else in environment/ is its own.
#pragma once

#include "environment/ambient_server.h"
#include "environment/bits_server.h"
#include "environment/edit_container.h"
#include "environment/env_grass.h"
#include "environment/env_processor.h"
#include "environment/env_rain.h"
#include "environment/env_snow.h"
#include "environment/grass_point.h"
#include "environment/ladder.h"
#include "environment/map_icon.h"
#include "environment/no_weather_area.h"
#include "environment/plant_curve_gen.h"
#include "environment/plant_server.h"
#include "environment/psm_container.h"
#include "environment/psm_server.h"
#include "environment/psm_static.h"
#include "environment/water.h"
#include "environment/water_ripple.h"
