/*
 * Defines hunter_t's defaulted constructor out of line, with no added work.
 */
#include "actors/hunter.h"

hunter_t::hunter_t() = default;
