/*
 * Defines horse_t's defaulted constructor out of line, with no added work.
 */
#include "actors/horse.h"

horse_t::horse_t() = default;
