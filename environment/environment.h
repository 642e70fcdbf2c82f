// Face of the environment and world content: the environment processor, weather, grass,
// vegetation, static models, water and ambient classes other subsystems may create and talk to.
// Everything else in environment/ is its own.
#pragma once

#include "environment/scenery/bits_server.h"
#include "environment/scenery/psm_container.h"
#include "environment/scenery/psm_server.h"
#include "environment/scenery/psm_static.h"
#include "environment/utility/ambient_server.h"
#include "environment/utility/edit_container.h"
#include "environment/utility/env_grass.h"
#include "environment/utility/grass_clearing.h"
#include "environment/utility/grass_point.h"
#include "environment/utility/ladder.h"
#include "environment/utility/map_icon.h"
#include "environment/utility/utility_user.h"
#include "environment/utility/water.h"
#include "environment/vegetation/plant_curve_gen.h"
#include "environment/vegetation/plant_server.h"
#include "environment/weather/env_processor.h"
#include "environment/weather/env_rain.h"
#include "environment/weather/env_snow.h"
#include "environment/weather/no_weather_area.h"
#include "environment/weather/sun_color_table.h"
#include "environment/weather/sun_colors_hdl.h"
#include "environment/weather/sun_grid_view.h"
#include "environment/weather/water_ripple.h"
