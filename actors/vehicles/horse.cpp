#include "actors/vehicles/horse.h"

horse_t::horse_t() = default;
