/*
 * Defines water_t's default constructor out of line, in this translation unit.
 */
#include "environment/water.h"

water_t::water_t() = default;
