#include "rules/targets/bounce_target.h"

bounce_target_t::bounce_target_t() = default;
