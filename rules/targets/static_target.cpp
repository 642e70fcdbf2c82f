#include "rules/targets/static_target.h"

static_target_t::static_target_t() = default;
