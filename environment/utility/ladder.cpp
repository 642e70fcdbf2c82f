#include "environment/utility/ladder.h"

ladder_t::ladder_t() = default;
