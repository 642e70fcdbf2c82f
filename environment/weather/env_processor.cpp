#include "environment/weather/env_processor.h"

env_processor_t::env_processor_t() = default;
