#include "actors/vehicles/atv.h"

atv_t::atv_t() = default;
