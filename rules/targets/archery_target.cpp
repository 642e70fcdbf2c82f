#include "rules/targets/archery_target.h"

archery_target_t::archery_target_t() = default;
