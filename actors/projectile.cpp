/*
 * Defines the projectile's constructor, which adds nothing to the default construction of its
 * entity_t base.
 */
#include "actors/projectile.h"

projectile_t::projectile_t() = default;
