#include "actors/ballistics/projectile.h"

projectile_t::projectile_t() = default;
