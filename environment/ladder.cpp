/*
 * Defaults ladder_t's constructor outside the class, so it is user-provided and non-trivial.
 */
#include "environment/ladder.h"

ladder_t::ladder_t() = default;
