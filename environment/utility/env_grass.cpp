#include "environment/utility/env_grass.h"

env_grass_t::env_grass_t() = default;
